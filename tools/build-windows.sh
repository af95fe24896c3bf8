#!/bin/bash
# Cross-builds Velloran for 64-bit Windows on this Debian machine:
#   1. installs Debian's mingw-w64 toolchain and Wine when they are missing;
#   2. builds every library the program links, static, from Debian's own source packages
#      (apt-get source through a private sources list: the machine's apt configuration is left
#      as it was) into a prefix cached outside the source tree, keyed by a hash of this script
#      and the toolchain file, so that a second run on the same machine takes seconds;
#   3. builds velloran.exe, velloran-tool.exe and the test programs against it in build-windows/.
#
# Environment: VELLORAN_WINDOWS_BUILD (build folder, default build-windows/ in the source tree),
# VELLORAN_WINDOWS_CACHE (the cache, default ${XDG_CACHE_HOME:-~/.cache}/velloran-windows),
# VELLORAN_WINDOWS_JOBS (parallel jobs, default nproc), VELLORAN_WINDOWS_TARGETS (what to build,
# default everything). Any failure stops the script with a line that names the step and the log.
set -euo pipefail

SRC="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${VELLORAN_WINDOWS_BUILD:-$SRC/build-windows}"
JOBS="${VELLORAN_WINDOWS_JOBS:-$(nproc)}"
CACHE="${VELLORAN_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velloran-windows}"
TOOLCHAIN="$SRC/tools/windows-toolchain.cmake"
# The prefix's key: the library part of this script (from "--- 2." to "--- 3.") and the toolchain.
KEY="$( (sed -n '/^# --- 2\./,/^# --- 3\./p' "$SRC/tools/build-windows.sh"; cat "$TOOLCHAIN") | sha256sum | cut -c1-16)"
PREFIX="$CACHE/prefix-$KEY"
HOST=x86_64-w64-mingw32
export CC=$HOST-gcc-posix CXX=$HOST-g++-posix AR=$HOST-gcc-ar-posix RANLIB=$HOST-gcc-ranlib-posix

fail() { echo "build-windows: $*" >&2; exit 1; }
elapsed() { echo $(($(date +%s) - $1)); }

# --- 1. Toolchain and Wine --------------------------------------------------------------------
PACKAGES="mingw-w64 g++-mingw-w64-x86-64 gcc-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 dpkg-dev
cmake ninja-build pkg-config make binutils-mingw-w64-x86-64"
install_tools() {
    local missing=""
    for p in $PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    echo "build-windows: installing$missing"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null \
        || fail "could not install$missing with apt-get"
}

# --- 2. Libraries from Debian's source packages -----------------------------------------------
SOURCE_PACKAGES="libsdl2 freetype harfbuzz libsdl2-ttf libsdl2-image mpg123 libsdl2-mixer glew libstb imgui
glm nlohmann-json3 kissfft tinygltf liblo rtmidi expat googletest"

# apt-get with a private sources list (the machine's Debian entries turned into deb-src) and
# private lists and cache: nothing under /etc/apt or /var/lib/apt changes.
APT_DIR="$CACHE/apt"
apt_private() {
    apt-get -o Dir::Etc::SourceList="$APT_DIR/sources.list" -o Dir::Etc::SourceParts="$APT_DIR/sources.list.d" \
        -o Dir::State::Lists="$APT_DIR/lists" -o Dir::Cache="$APT_DIR/cache" \
        -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)" "$@"
}

fetch_sources() {
    local downloads="$CACHE/sources"
    mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial" "$APT_DIR/sources.list.d" "$downloads"
    : >"$APT_DIR/sources.list"
    rm -f "$APT_DIR/sources.list.d/"*
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && grep -q '^URIs:.*debian' "$f" &&
            sed 's/^Types:.*/Types: deb-src/' "$f" >"$APT_DIR/sources.list.d/$(basename "$f")"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && grep -E '^deb .*debian' "$f" | sed 's/^deb /deb-src /' >>"$APT_DIR/sources.list" || true
    done
    apt_private -qq update || fail "apt-get update of the source lists failed (see above)"
    cd "$downloads"
    for p in $SOURCE_PACKAGES; do
        # Some packages name a signature file that the archive does not have (404, exit 100)
        # although everything else arrives: the check is whether the sources are here.
        apt_private -qq source --download-only "$p" >/dev/null 2>&1 || true
        ls "$p"_*.dsc >/dev/null 2>&1 || fail "apt-get source $p downloaded nothing"
    done
}

# Unpacks a source package (Debian's patches applied) into the work folder; echoes its path.
unpack() {
    local dsc
    dsc="$(ls "$CACHE/sources/$1"_*.dsc | sort | tail -n 1)"
    rm -rf "$WORK/$1"
    dpkg-source --no-check -x "$dsc" "$WORK/$1" >/dev/null || fail "cannot unpack $dsc"
    echo "$WORK/$1"
}

CMAKE_COMMON=()
cmake_library() { # name source-dir [cmake options...]
    local name="$1" dir="$2"
    shift 2
    # Chained: the caller's "||" turns off set -e in here.
    cmake -S "$dir" -B "$WORK/$name-build" -G Ninja "${CMAKE_COMMON[@]}" "$@" &&
        cmake --build "$WORK/$name-build" -j "$JOBS" &&
        cmake --install "$WORK/$name-build"
}

build_sdl2() {
    cmake_library sdl2 "$(unpack libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
}
build_freetype() {
    # zlib from the toolchain, the one the program links: its bundled copy would clash with it.
    cmake_library freetype "$(unpack freetype)" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}
build_harfbuzz() {
    cmake_library harfbuzz "$(unpack harfbuzz)" -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF
}
# The SDL libraries' CMake installs no .pc file for Windows.
build_sdl2_ttf() {
    cmake_library sdl2_ttf "$(unpack libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF
    write_pc SDL2_ttf "-I\${includedir}/SDL2" "-L\${libdir} -lSDL2_ttf" "sdl2 harfbuzz freetype2"
}
build_sdl2_image() {
    cmake_library sdl2_image "$(unpack libsdl2-image)" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON \
        -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SAMPLES=OFF
    write_pc SDL2_image "-I\${includedir}/SDL2" "-L\${libdir} -lSDL2_image" "sdl2"
}
build_mpg123() {
    local dir
    dir="$(unpack mpg123)"
    mkdir -p "$WORK/mpg123-build"
    (cd "$WORK/mpg123-build" && PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig" "$dir/configure" --host=$HOST \
        --prefix="$PREFIX" --enable-static --disable-shared --with-audio=dummy --with-default-audio=dummy \
        --disable-modules --quiet && make -j "$JOBS" && make install)
}
build_sdl2_mixer() {
    # The same MP3 decoder as Debian's Linux mixer (mpg123): the bundled dr_mp3 keeps the encoder's
    # delay and LAME frame, which would start every MP3 51 ms late.
    cmake_library sdl2_mixer "$(unpack libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
        -DSDL2MIXER_MP3_DRMP3=OFF -DSDL2MIXER_MP3_MPG123=ON -DSDL2MIXER_FLAC_LIBFLAC=OFF -DSDL2MIXER_MOD=OFF \
        -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_SAMPLES=OFF \
        -DSDL2MIXER_CMD=OFF
    write_pc SDL2_mixer "-I\${includedir}/SDL2" "-L\${libdir} -lSDL2_mixer" "sdl2 libmpg123"
}
build_glew() {
    local dir
    dir="$(unpack glew)"
    mkdir -p "$WORK/glew-build" "$PREFIX/include/GL" "$PREFIX/lib/pkgconfig"
    $CC -O2 -DGLEW_STATIC -DGLEW_NO_GLU -I"$dir/include" -c "$dir/src/glew.c" -o "$WORK/glew-build/glew.o"
    $AR rcs "$PREFIX/lib/libglew32.a" "$WORK/glew-build/glew.o"
    cp "$dir/include/GL/"*.h "$PREFIX/include/GL/"
    write_pc glew "-DGLEW_STATIC -DGLEW_NO_GLU -I\${includedir}" "-L\${libdir} -lglew32 -lopengl32" ""
}
build_stb() {
    local dir
    dir="$(unpack libstb)"
    mkdir -p "$WORK/stb-build" "$PREFIX/include/stb"
    cp "$dir/"*.h "$PREFIX/include/stb/"
    for part in image image_write; do
        printf '#define STB_%s_IMPLEMENTATION\n#include "stb_%s.h"\n' "${part^^}" "$part" >"$WORK/stb-build/$part.c"
        $CC -O2 -I"$dir" -c "$WORK/stb-build/$part.c" -o "$WORK/stb-build/$part.o"
    done
    $AR rcs "$PREFIX/lib/libstb.a" "$WORK/stb-build/"*.o
    write_pc stb "-I\${includedir}/stb" "-L\${libdir} -lstb" ""
}
build_imgui() {
    # The SDL2 and OpenGL 3 back ends only, the ones the program uses.
    local dir out="$WORK/imgui-build"
    dir="$(unpack imgui)"
    mkdir -p "$out" "$PREFIX/include/imgui/backends"
    local sdl_flags
    sdl_flags="$(PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig" pkg-config --cflags sdl2)"
    for f in imgui imgui_draw imgui_tables imgui_widgets imgui_demo misc/cpp/imgui_stdlib \
        backends/imgui_impl_sdl backends/imgui_impl_opengl3; do
        $CXX -O2 -std=c++11 -I"$dir" $sdl_flags -c "$dir/$f.cpp" -o "$out/$(basename "$f").o" &
    done
    wait
    $AR rcs "$PREFIX/lib/libimgui.a" "$out/"*.o
    cp "$dir/"*.h "$dir/misc/cpp/imgui_stdlib.h" "$PREFIX/include/imgui/"
    cp "$dir/backends/imgui_impl_sdl.h" "$dir/backends/imgui_impl_opengl3.h" \
        "$dir/backends/imgui_impl_opengl3_loader.h" "$PREFIX/include/imgui/backends/"
    write_pc imgui "-I\${includedir}/imgui" "-L\${libdir} -limgui" "sdl2 stb"
}
build_headers() {
    local dir
    dir="$(unpack glm)"
    cp -r "$dir/glm" "$PREFIX/include/"
    cmake_library nlohmann_json "$(unpack nlohmann-json3)" -DJSON_BuildTests=OFF -DJSON_Install=ON
}
build_kissfft() {
    local dir out="$WORK/kissfft-build"
    dir="$(unpack kissfft)"
    mkdir -p "$out" "$PREFIX/include/kissfft"
    for f in kiss_fft kiss_fftr; do
        $CC -O2 -Dkiss_fft_scalar=float -I"$dir" -c "$dir/$f.c" -o "$out/$f.o"
    done
    $AR rcs "$PREFIX/lib/libkissfft-float.a" "$out/"*.o
    cp "$dir/kiss_fft.h" "$dir/kiss_fftr.h" "$dir/kiss_fft_log.h" "$PREFIX/include/kissfft/"
    write_pc kissfft-float "-I\${includedir}/kissfft -Dkiss_fft_scalar=float" "-L\${libdir} -lkissfft-float" ""
}
build_tinygltf() {
    cmake_library tinygltf "$(unpack tinygltf)" -DTINYGLTF_BUILD_LOADER_EXAMPLE=OFF -DTINYGLTF_BUILD_GL_EXAMPLES=OFF \
        -DTINYGLTF_BUILD_VALIDATOR_EXAMPLE=OFF -DBUILD_TESTING=OFF -DCMAKE_CXX_FLAGS="-I$PREFIX/include/stb"
    # tinygltf decodes images with stb: it links after it.
    write_pc tinygltf "-I\${includedir}" "-L\${libdir} -ltinygltf" "stb"
}
build_liblo() {
    local dir
    dir="$(unpack liblo)"
    cmake_library liblo "$dir/cmake" -DWITH_STATIC=ON -DWITH_TOOLS=OFF -DWITH_TESTS=OFF -DWITH_EXAMPLES=OFF \
        -DWITH_CPP_TESTS=OFF -DTHREADING=OFF
}
build_rtmidi() {
    cmake_library rtmidi "$(unpack rtmidi)" -DRTMIDI_API_WINMM=ON -DRTMIDI_API_JACK=OFF -DRTMIDI_BUILD_TESTING=OFF
}
build_expat() {
    local dir
    dir="$(unpack expat)"
    # Debian's patches test "#if XML_DTD == 1", as its autotools build defines it; CMake's
    # configuration header would define it empty.
    sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$dir/expat/expat_config.h.cmake"
    cmake_library expat "$dir/expat" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
        -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF
    # A static expat is declared without dllimport only under XML_STATIC, which its own .pc leaves out.
    write_pc expat "-DXML_STATIC -I\${includedir}" "-L\${libdir} -lexpat" ""
}
build_googletest() {
    cmake_library googletest "$(unpack googletest)" -DBUILD_GMOCK=ON -Dgtest_force_shared_crt=ON
}

write_pc() { # name cflags libs requires
    mkdir -p "$PREFIX/lib/pkgconfig"
    cat >"$PREFIX/lib/pkgconfig/$1.pc" <<PC
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: $1
Description: $1 for Windows, static
Version: 0
Requires: $4
Cflags: $2
Libs: $3
PC
}

# Static linking needs each library's private dependencies, and the program chooses its own
# entry point and subsystem: every .pc file gets its private parts folded in, and SDL's drops
# SDL_main and -mwindows.
flatten_pkgconfig() {
    for pc in "$PREFIX"/lib/pkgconfig/*.pc "$PREFIX"/share/pkgconfig/*.pc; do
        [ -f "$pc" ] || continue
        python3 - "$pc" <<'PY'
import re, sys
path = sys.argv[1]
lines = open(path).read().splitlines()
fields = {}
for line in lines:
    m = re.match(r'^(Libs|Libs\.private|Requires|Requires\.private):\s*(.*)$', line)
    if m: fields[m.group(1)] = m.group(2)
out = []
for line in lines:
    key = line.split(':', 1)[0]
    if key in ('Libs.private', 'Requires.private'):
        continue
    if key == 'Libs':
        line = 'Libs: ' + (fields.get('Libs', '') + ' ' + fields.get('Libs.private', '')).strip()
    elif key == 'Requires':
        line = 'Requires: ' + ' '.join(x for x in (fields.get('Requires', ''), fields.get('Requires.private', '')) if x.strip())
    out.append(line)
if 'Requires' not in fields and 'Requires.private' in fields:
    out.append('Requires: ' + fields['Requires.private'])
text = '\n'.join(out) + '\n'
# Threads come with -static from the toolchain's own winpthreads; -lpthread would be found as
# its import library.
text = re.sub(r' -lpthread\b', '', text)
# zlib is the toolchain's static one, which the program links itself (ZLIB_LIBRARY).
text = re.sub(r'^(Requires:.*?)\bzlib\b,?', r'\1', text, flags=re.M)
if path.endswith('/sdl2.pc'):
    text = text.replace('-Dmain=SDL_main', '-DSDL_MAIN_HANDLED').replace('-lSDL2main', '').replace('-mwindows', '')
open(path, 'w').write(text)
PY
    done
    # CMake must never pick an import library over the static one.
    find "$PREFIX/lib" -name '*.dll.a' -delete
}

build_prefix() {
    # A run that stopped half-way goes on after the last library it finished; the prefix counts
    # only once ".complete" is written.
    WORK="$CACHE/work-$KEY"
    mkdir -p "$WORK" "$PREFIX/lib/pkgconfig" "$PREFIX/include"
    CMAKE_COMMON=(-DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DVELLORAN_WINDOWS_PREFIX="$PREFIX"
        -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
        -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_INSTALL_INCLUDEDIR=include -DCMAKE_INSTALL_BINDIR=bin
        -DCMAKE_POSITION_INDEPENDENT_CODE=OFF -Wno-dev)
    local start
    start=$(date +%s)
    fetch_sources
    echo "build-windows: sources fetched in $(elapsed "$start") s"
    for lib in sdl2 freetype harfbuzz sdl2_ttf sdl2_image mpg123 sdl2_mixer glew stb imgui headers kissfft \
        tinygltf liblo rtmidi expat googletest; do
        [ -e "$PREFIX/.built-$lib" ] && continue
        start=$(date +%s)
        "build_$lib" >"$WORK/$lib.log" 2>&1 || {
            tail -n 30 "$WORK/$lib.log" >&2
            fail "building $lib failed; the whole log is $WORK/$lib.log"
        }
        # SDL's own .pc must be usable by the next libraries already.
        [ "$lib" = sdl2 ] && flatten_pkgconfig
        touch "$PREFIX/.built-$lib"
        echo "build-windows: $lib in $(elapsed "$start") s"
    done
    flatten_pkgconfig
    rm -rf "$WORK" "$PREFIX/share/doc" "$PREFIX/share/man" "$PREFIX"/.built-*
    touch "$PREFIX/.complete"
    # Older prefixes (another version of this script) are no longer used.
    find "$CACHE" -maxdepth 1 \( -name 'prefix-*' -o -name 'work-*' \) ! -name "*-$KEY" -exec rm -rf {} +
}

# --- 3. The program -------------------------------------------------------------------------
# Linux builds that get the Windows player beside their own (Export Executable (Windows)).
BESIDE="${VELLORAN_WINDOWS_PLAYER_BESIDE:-$SRC/build $SRC/build-sanitize}"

build_program() {
    mkdir -p "$BUILD"
    # A build configured against another prefix keeps that prefix's paths in its cache.
    [ "$(cat "$BUILD/prefix.txt" 2>/dev/null)" = "$PREFIX" ] || rm -f "$BUILD/CMakeCache.txt"
    cmake -S "$SRC" -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DVELLORAN_WINDOWS_PREFIX="$PREFIX" \
        -DCMAKE_BUILD_TYPE=Release -DVELLORAN_BUILD_TESTS=ON -DVELLORAN_BUILD_BENCH=OFF >"$BUILD/configure.log" 2>&1 || {
        tail -n 30 "$BUILD/configure.log" >&2
        fail "configuring the Windows build failed; the whole log is $BUILD/configure.log"
    }
    echo "$PREFIX" >"$BUILD/prefix.txt"
    # shellcheck disable=SC2086
    cmake --build "$BUILD" -j "$JOBS" ${VELLORAN_WINDOWS_TARGETS:+--target $VELLORAN_WINDOWS_TARGETS} ||
        fail "building the Windows programs failed (see above)"
    if [ -f "$BUILD/velloran.exe" ]; then
        for folder in $BESIDE; do
            [ -d "$folder" ] && cp "$BUILD/velloran.exe" "$folder/velloran.exe"
        done
    fi
    return 0
}

total=$(date +%s)
step=$(date +%s)
install_tools
echo "build-windows: toolchain ready in $(elapsed "$step") s"
if [ ! -e "$PREFIX/.complete" ]; then
    step=$(date +%s)
    build_prefix
    echo "build-windows: libraries built in $(elapsed "$step") s ($(du -sh "$PREFIX" | cut -f1) in $PREFIX)"
else
    echo "build-windows: libraries cached in $PREFIX"
fi
step=$(date +%s)
build_program
echo "build-windows: programs built in $(elapsed "$step") s; all done in $(elapsed "$total") s"
