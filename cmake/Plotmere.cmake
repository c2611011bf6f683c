# plotmere_library(NAME SOURCES ... [DEPS ...])
# One static library per folder of the layout; DEPS is the written record of
# the layer graph (a folder links only to folders below it).
function(plotmere_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY PLOTMERE_LIBRARIES ${name})
endfunction()

# plotmere_test_code(TARGET)
# Test executables are compiled for a short build: the test code at -Og with
# line tables only (-g1: backtraces and sanitizer reports keep file and line;
# full debug info of GoogleTest's expansions was a third of a test's compile;
# -Og compiles a test source in about three quarters of the time of -O1 and
# still runs the flow analysis behind -Wmaybe-uninitialized, which -O0 does
# not: of -O1's warnings it drops only GCC 12's false -Warray-bounds in
# libstdc++'s string copies; the libraries under test keep their own flags)
# and, for targets of some size, one precompiled header of GoogleTest and the
# standard headers most tests use, made once for all test executables of the
# same compile options (plotmere_test_headers).
# Benchmarks and corpus probes are not test code in this sense: they time or
# walk at full optimisation.
function(plotmere_test_code name)
  set_property(GLOBAL APPEND PROPERTY PLOTMERE_TEST_TARGETS ${name})
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    target_compile_options(${name} PRIVATE -Og -g1)
  endif()
  # Only targets of some size take the precompiled header: with it, GCC
  # inlines differently and warns of things it does not warn of without.
  get_target_property(sources ${name} SOURCES)
  list(LENGTH sources count)
  if(count GREATER_EQUAL 4)
    set_property(TARGET ${name} PROPERTY PLOTMERE_TAKES_PCH ON)
  endif()
  # A test executable's sources are compiled a batch at a time, as one
  # translation unit each: the project headers are parsed and the inline and
  # template code of GoogleTest's assertions emitted once for the batch, not
  # once per file. Every test file of a target therefore shares one scope
  # with the others of its batch (see the README's rules).
  get_target_property(type ${name} TYPE)
  if(PLOTMERE_TEST_UNITY AND type STREQUAL "EXECUTABLE")
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${PLOTMERE_TEST_UNITY_BATCH})
  endif()
endfunction()

# True in `out` when `target` links OpenMP, directly or through its
# libraries: -fopenmp defines _OPENMP, so a precompiled header made without
# it is not one to use with it.
function(plotmere_links_openmp target out)
  set(seen "")
  set(queue ${target})
  set(found FALSE)
  while(queue)
    list(POP_FRONT queue t)
    # (Imported targets are seen only in their folders: the name tells.)
    if(t STREQUAL "OpenMP::OpenMP_CXX")
      set(found TRUE)
      break()
    endif()
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(l ${links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
      list(APPEND queue ${l})
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# plotmere_test_headers()
# The precompiled header of the test executables, made once for each kind
# of them (their compile options, OpenMP or not) and reused by all of that
# kind. GCC takes a header only where every macro defined when it was made
# is defined alike, so each is made by a program of its own that defines
# none of the tests' macros (an empty main).
function(plotmere_test_headers)
  if(NOT PLOTMERE_TEST_PCH)
    return()
  endif()
  get_property(tests GLOBAL PROPERTY PLOTMERE_TEST_TARGETS)
  set(main ${CMAKE_BINARY_DIR}/plotmere_test_pch.cpp)
  file(CONFIGURE OUTPUT ${main} CONTENT "int main() { return 0; }\n")
  set(count 0)
  foreach(test ${tests})
    get_target_property(type ${test} TYPE)
    get_target_property(wanted ${test} PLOTMERE_TAKES_PCH)
    if(NOT type STREQUAL "EXECUTABLE" OR NOT wanted)
      continue()
    endif()
    plotmere_links_openmp(${test} openmp)
    get_target_property(options ${test} COMPILE_OPTIONS)
    string(MAKE_C_IDENTIFIER "pch_${openmp}_${options}" kind)
    if(NOT DEFINED ${kind})
      math(EXPR count "${count} + 1")
      set(${kind} plotmere_test_pch_${count})
      add_executable(${${kind}} ${main})
      target_link_libraries(${${kind}} PRIVATE GTest::gtest)
      if(openmp)
        find_package(OpenMP REQUIRED COMPONENTS CXX)
        target_link_libraries(${${kind}} PRIVATE OpenMP::OpenMP_CXX)
      endif()
      if(options)
        target_compile_options(${${kind}} PRIVATE ${options})
      endif()
      if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${${kind}} PRIVATE -fpch-preprocess)
      endif()
      target_precompile_headers(${${kind}} PRIVATE
        <gtest/gtest.h> <filesystem> <fstream> <functional> <map> <random> <set> <sstream> <string> <vector>)
    endif()
    target_precompile_headers(${test} REUSE_FROM ${${kind}})
    if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # ccache can cache a TU that uses a precompiled header only when the
      # header is named with -include and preprocessed through -fpch-preprocess.
      target_compile_options(${test} PRIVATE -fpch-preprocess)
    endif()
  endforeach()
endfunction()

# plotmere_share_test_sources(SOURCE:LIBRARY ...)
# Test support sources that several test executables list (paths from the
# top of the tree, each with the library whose headers it needs) are
# compiled once: each into an object library of its own, as test code, whose
# objects then stand where the source stood in every executable of
# plotmere_test_code that lists it. One library per source, so that a global
# test environment (AdpEnvironment.cpp) is still in exactly the executables
# that listed it. Called once, after every folder is added.
function(plotmere_share_test_sources)
  get_property(tests GLOBAL PROPERTY PLOTMERE_TEST_TARGETS)
  foreach(entry ${ARGN})
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 source)
    list(GET entry 1 library)
    set(path ${CMAKE_SOURCE_DIR}/${source})
    string(MAKE_C_IDENTIFIER "shared_${source}" shared)
    set(users "")
    foreach(test ${tests})
      get_target_property(sources ${test} SOURCES)
      get_target_property(dir ${test} SOURCE_DIR)
      set(kept "")
      set(found FALSE)
      foreach(s ${sources})
        get_filename_component(absolute "${s}" ABSOLUTE BASE_DIR "${dir}")
        if(absolute STREQUAL path)
          set(found TRUE)
          list(APPEND kept "$<TARGET_OBJECTS:${shared}>")
        else()
          list(APPEND kept "${s}")
        endif()
      endforeach()
      if(found)
        list(REMOVE_DUPLICATES kept)
        list(APPEND users ${test})
        set(kept_${test} "${kept}")
      endif()
    endforeach()
    list(LENGTH users count)
    if(count LESS 2)
      continue()
    endif()
    add_library(${shared} OBJECT ${path})
    target_link_libraries(${shared} PRIVATE ${library} GTest::gtest)
    target_compile_definitions(${shared} PRIVATE
      PLOTMERE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      PLOTMERE_BINARY_DIR="${CMAKE_BINARY_DIR}"
      PLOTMERE_LIB_DIR="${PLOTMERE_OUTPUT_DIR}")
    plotmere_test_code(${shared})
    foreach(test ${users})
      set_property(TARGET ${test} PROPERTY SOURCES "${kept_${test}}")
    endforeach()
  endforeach()
endfunction()

# plotmere_tests(NAME SOURCES ... [DEPS ...] [LABELS ...] [CORPUS FILTER]
#                [CORPUS_FIXTURES ...])
# One GoogleTest executable per folder, discovered by CTest. CORPUS is the
# gtest filter of the tests that walk ../shared/corpus: those get the label
# corpus and require CORPUS_FIXTURES, the rest neither.
function(plotmere_tests name)
  cmake_parse_arguments(ARG "" "CORPUS;CORPUS_PROCESSORS" "SOURCES;DEPS;LABELS;CORPUS_FIXTURES" ${ARGN})
  if(NOT ARG_CORPUS_PROCESSORS)
    set(ARG_CORPUS_PROCESSORS 1)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  plotmere_test_code(${name})
  target_compile_definitions(${name} PRIVATE
    PLOTMERE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PLOTMERE_BINARY_DIR="${CMAKE_BINARY_DIR}"
    PLOTMERE_LIB_DIR="${PLOTMERE_OUTPUT_DIR}")
  if(ARG_CORPUS)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${PLOTMERE_DISCOVERY_TIMEOUT}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      TEST_FILTER "-${ARG_CORPUS}"
      PROPERTIES LABELS "${ARG_LABELS}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${PLOTMERE_DISCOVERY_TIMEOUT}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      TEST_FILTER "${ARG_CORPUS}"
      PROPERTIES LABELS "corpus;${ARG_LABELS}" PROCESSORS ${ARG_CORPUS_PROCESSORS}
                 FIXTURES_REQUIRED "${ARG_CORPUS_FIXTURES}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${PLOTMERE_DISCOVERY_TIMEOUT}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# plotmere_fuzzer(ENTRY SOURCE DEPS...)
# One libFuzzer executable fuzz_ENTRY (PLOTMERE_FUZZ only); ENTRY is also
# the entry's folder under folian/regressions.
function(plotmere_fuzzer entry source)
  add_executable(fuzz_${entry} ${source})
  target_link_libraries(fuzz_${entry} PRIVATE ${ARGN})
  target_link_options(fuzz_${entry} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers fuzz_${entry})
endfunction()

# plotmere_benchmarks_on_request()
# Every benchmark (a target named bench_*) is built on request only: no
# test runs one, and the default build (CI's) should not pay for them.
# Called once, after every folder is added, so a new benchmark needs no
# EXCLUDE_FROM_ALL of its own.
function(plotmere_benchmarks_on_request)
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      if(target MATCHES "^bench_")
        set_property(TARGET ${target} PROPERTY EXCLUDE_FROM_ALL TRUE)
      endif()
    endforeach()
    get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
  endwhile()
endfunction()
