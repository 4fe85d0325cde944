# Helpers shared by every folder's CMakeLists.txt.
#
#   tw_library(name [SOURCES_IN dir] [EXCLUDE subfolder] [DEPS target...])
#       A static library from every .cpp under the calling folder (or dir), except those under
#       the EXCLUDE subfolder (a library of its own there). Dependencies must
#       point down the layers: os_* (each on other os_ libraries and system libraries only),
#       core, platform, render/sound, scene, level, ui, game, shell, editor; each library links
#       what its own files include.
#   tw_tool(name [EXCLUDE subfolder] [DEPS target...])
#       An executable in build/tools/bin from every .cpp under the calling folder, except those
#       under the EXCLUDE subfolder (a tool's own library of parts, made with tw_library).
#   tw_test(name LABEL label [DEPS target...] [ENV VAR=value...] [LOCK resource])
#       A GoogleTest executable from every .cpp under the calling folder, registered with CTest
#       under the given label, each case run with the given environment (for example
#       SDL_VIDEODRIVER=offscreen for GL tests). Cases that hold the same LOCK never run at the
#       same time (LOCK x_display for tests that use the one X server of a test run). The
#       program is also registered whole, as name.whole (labels: the label and "whole"), so the
#       cases are run once in one process too and a case that depends on another's leftovers
#       shows.
#   tw_data_step(NAME name OUTPUTS file... COMMAND cmd... [DEPENDS file-or-target...])
#       One step of the content pipeline: its outputs go under ${TW_DATA_DIR}. The `data` target
#       runs every step, then packs ${TW_DATA_DIR} into data.bwp.

set(TW_WARNINGS -Wall -Wextra -Wshadow)

function(tw_apply_flags target)
    target_compile_options(${target} PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:${TW_WARNINGS}>
        -ffp-contract=off)
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# With FUZZ=ON every target carries libFuzzer's coverage instrumentation, so the fuzz programs
# see the libraries they call, not only their own source.
if(FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
    add_link_options(-fsanitize=fuzzer-no-link)
endif()

# Sanitizers apply to every target, libraries included.
if(SANITIZE)
    string(REPLACE "," ";" _tw_san_list "${SANITIZE}")
    set(_tw_san_flags "-fsanitize=${SANITIZE}" -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_compile_options(${_tw_san_flags})
    add_link_options(${_tw_san_flags})
endif()

function(tw_library name)
    cmake_parse_arguments(ARG "" "SOURCES_IN;EXCLUDE" "DEPS" ${ARGN})
    set(root ${CMAKE_CURRENT_SOURCE_DIR})
    if(ARG_SOURCES_IN)
        set(root ${ARG_SOURCES_IN})
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${root}/*.cpp ${root}/*.c)
    if(ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "^${root}/${ARG_EXCLUDE}/")
    endif()
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${root}/*.h)
    if(NOT sources)
        # A folder whose first sources are still being written: an interface library keeps its
        # dependents linking until they arrive.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${sources} ${headers})
    tw_apply_flags(${name})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

function(tw_tool name)
    cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ARG_EXCLUDE}/")
    endif()
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    tw_apply_flags(${name})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    # Not ${TW_TOOLS_DIR} itself: that is where CMake keeps the tool folders' own build trees.
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TW_TOOLS_DIR}/bin)
endfunction()

include(GoogleTest)
function(tw_test name)
    cmake_parse_arguments(ARG "" "LABEL;LOCK" "DEPS;ENV" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    tw_apply_flags(${name})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
        TW_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TW_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${name}
        PROPERTIES LABELS ${ARG_LABEL}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_TIMEOUT 60)
    # Leaks are checked case by case; in the whole run the leak check's stop-the-world pass can
    # crash on the dynamic TLS of the software GL driver, so it is off there.
    add_test(NAME ${name}.whole COMMAND ${name})
    set_tests_properties(${name}.whole PROPERTIES LABELS "${ARG_LABEL};whole"
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         ENVIRONMENT "${ARG_ENV};ASAN_OPTIONS=detect_leaks=0")
    if(ARG_LOCK)
        set_tests_properties(${name}.whole PROPERTIES RESOURCE_LOCK ${ARG_LOCK})
    endif()
    if(ARG_ENV OR ARG_LOCK)
        # Discovery would hand each variable on as a separate property argument, so only the
        # first one would arrive. This file runs after the discovered tests are defined and gives
        # each of them the whole environment and the lock.
        set(props "")
        if(ARG_ENV)
            string(APPEND props " ENVIRONMENT \"${ARG_ENV}\"")
        endif()
        if(ARG_LOCK)
            string(APPEND props " RESOURCE_LOCK ${ARG_LOCK}")
        endif()
        set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
        file(WRITE ${env_file}
            "foreach(test IN LISTS ${name}_TESTS)\n"
            "    set_tests_properties(\"\${test}\" PROPERTIES${props})\n"
            "endforeach()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
    endif()
endfunction()

set_property(GLOBAL PROPERTY TW_DATA_TARGETS "")
function(tw_data_step)
    cmake_parse_arguments(ARG "" "NAME" "OUTPUTS;COMMAND;DEPENDS" ${ARGN})
    add_custom_command(OUTPUT ${ARG_OUTPUTS}
        COMMAND ${ARG_COMMAND}
        DEPENDS ${ARG_DEPENDS}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        COMMENT "data: ${ARG_NAME}"
        VERBATIM)
    # A custom command's outputs get their build rule from a target of the folder that declares
    # them, so each step has its own target, and `data` depends on the targets.
    add_custom_target(data_${ARG_NAME} DEPENDS ${ARG_OUTPUTS})
    set_property(GLOBAL APPEND PROPERTY TW_DATA_TARGETS data_${ARG_NAME})
endfunction()

# Called once at the end of the top-level CMakeLists.txt. Packing is cheap and its output is
# reproducible, so `data` packs the data folder every time it runs, after every step.
function(tw_finish_data)
    get_property(steps GLOBAL PROPERTY TW_DATA_TARGETS)
    if(TARGET bwpack)
        add_custom_target(data ALL
            COMMAND ${CMAKE_COMMAND} -E make_directory ${TW_DATA_DIR}
            COMMAND bwpack pack ${TW_DATA_DIR} ${TW_PROGRAM_DIR}/data.bwp
            COMMENT "data: packing data.bwp"
            VERBATIM)
        add_dependencies(data bwpack)
    else()
        add_custom_target(data ALL)
    endif()
    if(steps)
        add_dependencies(data ${steps})
    endif()
endfunction()

# tw_fuzz(name SOURCE file LABEL label CORPUS dir [DEPS target...])
#   A fuzz target (a file defining LLVMFuzzerTestOneInput). Always built as name_replay, which runs
#   every file of the seed corpus once and is registered as a test under the label, so CI replays
#   the corpus in every configuration; with -DFUZZ=ON (clang) also built as the libFuzzer program
#   name_fuzz in build/fuzz.
function(tw_fuzz name)
    cmake_parse_arguments(ARG "" "SOURCE;LABEL;CORPUS" "DEPS" ${ARGN})
    add_executable(${name}_replay ${ARG_SOURCE} ${CMAKE_SOURCE_DIR}/tests/fuzz_replay_main.cpp)
    tw_apply_flags(${name}_replay)
    target_link_libraries(${name}_replay PRIVATE ${ARG_DEPS})
    set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_test(NAME fuzz_replay_${name} COMMAND ${name}_replay ${ARG_CORPUS})
    set_tests_properties(fuzz_replay_${name} PROPERTIES LABELS ${ARG_LABEL})
    if(FUZZ)
        add_executable(${name}_fuzz ${ARG_SOURCE})
        tw_apply_flags(${name}_fuzz)
        target_compile_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_libraries(${name}_fuzz PRIVATE ${ARG_DEPS})
        set_target_properties(${name}_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    endif()
endfunction()
