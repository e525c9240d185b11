# What "cmake --install" puts under a prefix: the program, and nothing else.
# Run as: cmake -DBUILD_DIR=<build> -DCONFIG=<config> -DPREFIX=<scratch folder>
#               -DEXPECTED=<the program's path below the prefix> -P tst_install.cmake

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --config "${CONFIG}" --prefix "${PREFIX}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
if(NOT installed STREQUAL EXPECTED)
    message(FATAL_ERROR "installed \"${installed}\", not \"${EXPECTED}\"")
endif()
message("installed ${EXPECTED}")
