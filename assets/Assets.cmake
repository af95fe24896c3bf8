# Built-in assets, embedded as byte arrays at build time (included from the root CMakeLists.txt).
set(asset_files
  LoaderFragmentSource=${CMAKE_SOURCE_DIR}/assets/loader.frag
  LoaderImage=${CMAKE_SOURCE_DIR}/assets/loader.png
  LoaderSound=${CMAKE_SOURCE_DIR}/assets/loader.mp3
  AppIconImage=${CMAKE_SOURCE_DIR}/assets/app_icon.png)
set(asset_paths)
foreach(entry ${asset_files})
  string(REPLACE "=" ";" parts ${entry})
  list(GET parts 1 path)
  list(APPEND asset_paths ${path})
endforeach()
set(generated ${CMAKE_BINARY_DIR}/assets/BuiltinAssetsData.cpp)
string(REPLACE ";" "|" asset_arg "${asset_files}")
add_custom_command(OUTPUT ${generated}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${generated} "-DASSETS=${asset_arg}" -P ${CMAKE_SOURCE_DIR}/assets/EmbedAssets.cmake
  DEPENDS ${asset_paths} ${CMAKE_SOURCE_DIR}/assets/EmbedAssets.cmake
  COMMENT "Embedding the built-in assets"
  VERBATIM)
target_sources(velloran_lib PRIVATE ${generated})
