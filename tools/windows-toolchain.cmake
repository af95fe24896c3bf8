# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the -posix compilers: the default
# win32 thread model has no std::thread). Libraries come from the prefix that
# tools/build-windows.sh builds; pass it as -DVELLORAN_WINDOWS_PREFIX=... or in the environment.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELLORAN_WINDOWS_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELLORAN_WINDOWS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELLORAN_WINDOWS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELLORAN_WINDOWS_TRIPLE}-windres)
set(CMAKE_AR ${VELLORAN_WINDOWS_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VELLORAN_WINDOWS_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT VELLORAN_WINDOWS_PREFIX AND DEFINED ENV{VELLORAN_WINDOWS_PREFIX})
  set(VELLORAN_WINDOWS_PREFIX $ENV{VELLORAN_WINDOWS_PREFIX})
endif()
# Try-compile projects see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELLORAN_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${VELLORAN_WINDOWS_TRIPLE} ${VELLORAN_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(VELLORAN_WINDOWS_PREFIX)
  # pkg-config reads only the prefix's .pc files, never the build machine's.
  set(ENV{PKG_CONFIG_LIBDIR} ${VELLORAN_WINDOWS_PREFIX}/lib/pkgconfig:${VELLORAN_WINDOWS_PREFIX}/share/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(CMAKE_PREFIX_PATH ${VELLORAN_WINDOWS_PREFIX})
  set(CMAKE_C_FLAGS_INIT "-isystem ${VELLORAN_WINDOWS_PREFIX}/include")
  set(CMAKE_CXX_FLAGS_INIT "-isystem ${VELLORAN_WINDOWS_PREFIX}/include")
endif()

# Executables carry their C and C++ run-times and threads inside: nothing to ship beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# zlib from libz-mingw-w64-dev, linked in (Wine's own zlib1.dll would hide a missing DLL).
set(ZLIB_LIBRARY /usr/${VELLORAN_WINDOWS_TRIPLE}/lib/libz.a CACHE FILEPATH "")
set(ZLIB_INCLUDE_DIR /usr/${VELLORAN_WINDOWS_TRIPLE}/include CACHE PATH "")

# Test programs run under Wine.
find_program(VELLORAN_WINE wine)
if(VELLORAN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELLORAN_WINE})
endif()
