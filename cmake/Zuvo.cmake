# Helpers shared by every folder: one place for flags, output folders and test registration.

# Every deliverable lands in one run directory per build tree.
set(ZUVO_RUN_DIR ${CMAKE_BINARY_DIR}/run)
set(ZUVO_PLUGIN_DIR ${ZUVO_RUN_DIR}/libzpl)

option(ZUVO_TESTS "Build the test programs" ON)
option(ZUVO_BENCHMARKS "Build the benchmark programs (run by hand, never by the tests)" ON)
# A tree that runs only some tests builds only what those need: both Windows trees run the same
# sources, so the 64-bit one keeps just the tests where 64-bit differs.
set(ZUVO_ONLY_TESTS "" CACHE STRING "The only tests (ctest names) this tree builds and runs; empty for all")
set(ZUVO_E2E_CASES "" CACHE STRING "The only end-to-end cases (module.Class.test) this tree runs; empty for all")

# The address tree checks undefined behaviour in the program's code; the test programs' own
# files skip that instrumentation, which would double their compile time for little.
set(ZUVO_TEST_COMPILE_OPTIONS "" CACHE STRING "Extra compile options for the test programs' own files")

option(ZUVO_SPLIT_DEBUG "Strip what ships and keep its debug information in the tree's symbols folder" OFF)
set(ZUVO_SYMBOLS_DIR ${CMAKE_BINARY_DIR}/symbols)

# zuvo_shipped(target): a file of the release. With ZUVO_SPLIT_DEBUG it is stripped after each
# link and its debug information kept as symbols/NAME.debug, which the file names (a GNU debug
# link), so that a user's crash address can still be read against it.
function(zuvo_shipped target)
  if(NOT ZUVO_SPLIT_DEBUG)
    return()
  endif()
  set(debug_file ${ZUVO_SYMBOLS_DIR}/$<TARGET_FILE_NAME:${target}>.debug)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZUVO_SYMBOLS_DIR}
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug_file}
    COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE:${target}>
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=${debug_file} $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# zuvo_wants_test(name result): whether this tree builds and runs the test `name`.
function(zuvo_wants_test name result)
  if(ZUVO_TESTS AND (NOT ZUVO_ONLY_TESTS OR name IN_LIST ZUVO_ONLY_TESTS))
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# zuvo_e2e_commands(result SUFFIX): the tests/e2e modules named *SUFFIX.py as a list of
# "MODULE=WHAT" pairs, one per module, WHAT being what unittest runs of it: the module, or
# when ZUVO_E2E_CASES is set, only its cases there (modules without any are left out).
function(zuvo_e2e_commands result suffix)
  file(GLOB modules RELATIVE ${PROJECT_SOURCE_DIR}/tests/e2e CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/e2e/*${suffix}.py)
  set(pairs)
  foreach(file IN LISTS modules)
    string(REGEX REPLACE "\\.py$" "" module ${file})
    set(cases)
    foreach(case IN LISTS ZUVO_E2E_CASES)
      if(case MATCHES "^${module}\\.")
        list(APPEND cases ${case})
      endif()
    endforeach()
    if(cases)
      string(REPLACE ";" " " cases "${cases}")
      list(APPEND pairs "${module}=${cases}")
    elseif(NOT ZUVO_E2E_CASES)
      list(APPEND pairs "${module}=${module}")
    endif()
  endforeach()
  set(${result} ${pairs} PARENT_SCOPE)
endfunction()

# zuvo_e2e_tests(NAME SUFFIX COST seconds [ENVIRONMENT vars...] [PROPERTIES ...]): one ctest
# test NAME.MODULE per end-to-end module (see zuvo_e2e_commands), so that the modules run side
# by side, each with the environment and test properties given and its rough seconds as COST.
function(zuvo_e2e_tests name suffix)
  cmake_parse_arguments(ARG "" "COST" "ENVIRONMENT;PROPERTIES" ${ARGN})
  zuvo_e2e_commands(pairs ${suffix})
  foreach(pair IN LISTS pairs)
    string(REGEX MATCH "^[^=]+" module "${pair}")
    string(REGEX REPLACE "^[^=]+=" "" cases "${pair}")
    separate_arguments(cases UNIX_COMMAND "${cases}")
    add_test(NAME ${name}.${module} COMMAND python3 -m unittest -v ${cases}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/e2e)
    set_tests_properties(${name}.${module} PROPERTIES COST ${ARG_COST} ENVIRONMENT "${ARG_ENVIRONMENT}" ${ARG_PROPERTIES})
  endforeach()
endfunction()

# zuvo_test_cost(name seconds): a rough run time, so that a run without timing history (a clean
# checkout) starts the longest tests first and both test slots stay busy to the end.
function(zuvo_test_cost name seconds)
  if(TEST ${name})
    set_tests_properties(${name} PROPERTIES COST ${seconds})
  endif()
endfunction()

add_library(zuvo_options INTERFACE)
# Sources are UTF-8; every Chinese literal must be GBK at run time. clang knows no other
# execution character set than UTF-8, so the clang-only fuzz build keeps UTF-8 literals:
# it looks for crashes and hangs, which do not depend on the literals' bytes.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(zuvo_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-finput-charset=UTF-8 -fexec-charset=GBK>)
endif()
target_compile_options(zuvo_options INTERFACE -Wall -Wextra $<$<BOOL:${ZUVO_WERROR}>:-Werror>)
target_compile_features(zuvo_options INTERFACE cxx_std_17)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(zuvo_options INTERFACE -Wthread-safety)
endif()
if(WIN32)
  target_compile_definitions(zuvo_options INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endif()

# zuvo_library(name SOURCES...) : a static library of our own code.
function(zuvo_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC zuvo_options)
endfunction()

# zuvo_test(name [COST seconds] SOURCES... LIBS ...) : one GoogleTest program.
# Natively every case is its own ctest test; under Wine a process start costs about a
# second, so there the whole program is one test run through the emulator.
function(zuvo_test name)
  zuvo_wants_test(${name} wanted)
  if(NOT wanted)
    return()
  endif()
  cmake_parse_arguments(ARG "" "COST" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zuvo_options GTest::gtest_main GTest::gmock)
  target_compile_options(${name} PRIVATE ${ZUVO_TEST_COMPILE_OPTIONS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    if(ARG_COST)
      zuvo_test_cost(${name} ${ARG_COST})
    endif()
  else()
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30)
  endif()
endfunction()

# zuvo_shared_library(name DEF file.def SOURCES...) : a DLL whose export list is its .def file.
function(zuvo_shared_library name)
  cmake_parse_arguments(ARG "" "DEF;OUTPUT_NAME" "SOURCES" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE zuvo_options)
  set_target_properties(${name} PROPERTIES
    PREFIX "" OUTPUT_NAME ${ARG_OUTPUT_NAME}
    RUNTIME_OUTPUT_DIRECTORY ${ZUVO_RUN_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${ZUVO_RUN_DIR})
  if(WIN32)
    # The .def names are the contract: undecorated even for __stdcall on 32-bit.
    target_sources(${name} PRIVATE ${ARG_DEF})
    target_link_options(${name} PRIVATE -Wl,--kill-at)
  else()
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
    set_target_properties(${name} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
  endif()
endfunction()

# zuvo_fuzzer(name SOURCE LIBS ...) : a libFuzzer target, part of the zuvo_fuzzers target.
function(zuvo_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zuvo_options)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(NOT TARGET zuvo_fuzzers)
    add_custom_target(zuvo_fuzzers)
  endif()
  add_dependencies(zuvo_fuzzers ${name})
endfunction()

# Each Windows tree runs its tests under Wine through a wrapper that owns the tree's prefix:
# wine64 for the 64-bit tree, the 32-bit loader in a 32-bit prefix for the release.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ZUVO_WINE_LOADER wine64)
    set(ZUVO_WINE_ARCH win64)
  else()
    set(ZUVO_WINE_LOADER wine)
    set(ZUVO_WINE_ARCH win32)
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
endif()

# zuvo_sim_test(name [COST seconds] SOURCES... LIBS ...) : a test program that talks to the service
# simulator. Always one ctest test, run through tools/with-sim, which starts a fresh
# simulator on a free port and stops it afterwards.
function(zuvo_sim_test name)
  zuvo_wants_test(${name} wanted)
  if(NOT wanted)
    return()
  endif()
  cmake_parse_arguments(ARG "" "COST" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zuvo_test_support zuvo_options GTest::gtest_main GTest::gmock)
  target_compile_options(${name} PRIVATE ${ZUVO_TEST_COMPILE_OPTIONS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name}
    COMMAND ${PROJECT_SOURCE_DIR}/tools/with-sim ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
  if(ARG_COST)
    zuvo_test_cost(${name} ${ARG_COST})
  endif()
endfunction()

# zuvo_benchmark(name SOURCES... LIBS ...) : a Google Benchmark program in build/<tree>/bench.
# Native only, and not a test: speed goals are read from its figures, never asserted.
function(zuvo_benchmark name)
  if(CMAKE_CROSSCOMPILING OR NOT ZUVO_BENCHMARKS)
    return()
  endif()
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zuvo_options benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
