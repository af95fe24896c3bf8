# Configures and builds the sanitized malformed-glTF test in its own build folder, then runs it.
# Usage: cmake -DVELLORAN_SOURCE_DIR=<src> -DSANITIZED_BUILD_DIR=<dir> -P RunSanitized.cmake
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${VELLORAN_SOURCE_DIR}/tests/models/asan -B ${SANITIZED_BUILD_DIR}
          -DVELLORAN_SOURCE_DIR=${VELLORAN_SOURCE_DIR}
  OUTPUT_QUIET RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "configuring the sanitized model test failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${SANITIZED_BUILD_DIR} -j2 OUTPUT_QUIET RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "building the sanitized model test failed")
endif()
# Leak checking needs ptrace, which containers often forbid; reads out of bounds are the point here.
set(ENV{ASAN_OPTIONS} "detect_leaks=0:abort_on_error=0")
execute_process(COMMAND ${SANITIZED_BUILD_DIR}/models_malformed_sanitized --gtest_brief=1 RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "sanitized model test failed: ${result}")
endif()
