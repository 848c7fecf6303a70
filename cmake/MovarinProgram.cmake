# movarin_program(<target> <file name> sources...)
# Builds one of the shipped programs straight into the install folder under its file name.
function(movarin_program target file_name)
    add_executable(${target} ${ARGN})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${file_name}
        SUFFIX ""
        RUNTIME_OUTPUT_DIRECTORY ${MOVARIN_DIST_DIR})
    target_link_libraries(${target} PRIVATE project_options)
endfunction()

# movarin_test(<target> sources... LIBS libs...)
# A GoogleTest executable; tests find the install folder through MOVARIN_DIST_DIR.
function(movarin_test target)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${target} PRIVATE project_options ${ARG_LIBS})
    target_compile_definitions(${target} PRIVATE
        MOVARIN_DIST_DIR="${MOVARIN_DIST_DIR}"
        MOVARIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    add_dependencies(${target} dist)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30)
endfunction()
