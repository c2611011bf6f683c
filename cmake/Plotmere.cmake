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
# Test executables are compiled for a short build: the test code at -O1 with
# line tables only (-g1: backtraces and sanitizer reports keep file and line;
# full debug info of GoogleTest's expansions was a third of a test's compile;
# the libraries under test keep their own flags) and, for targets of some
# size, one precompiled header of GoogleTest and the standard headers most
# tests use. Benchmarks and corpus probes are not test code in this sense:
# they time or walk at full optimisation.
function(plotmere_test_code name)
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    target_compile_options(${name} PRIVATE -O1 -g1)
  endif()
  get_target_property(sources ${name} SOURCES)
  list(LENGTH sources count)
  if(PLOTMERE_TEST_PCH AND count GREATER_EQUAL 4)
    target_precompile_headers(${name} PRIVATE
      <gtest/gtest.h> <filesystem> <fstream> <functional> <map> <random> <set> <sstream> <string> <vector>)
    if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # ccache can cache a TU that uses a precompiled header only when the
      # header is named with -include and preprocessed through -fpch-preprocess.
      target_compile_options(${name} PRIVATE -fpch-preprocess)
    endif()
  endif()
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
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      TEST_FILTER "-${ARG_CORPUS}"
      PROPERTIES LABELS "${ARG_LABELS}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      TEST_FILTER "${ARG_CORPUS}"
      PROPERTIES LABELS "corpus;${ARG_LABELS}" PROCESSORS ${ARG_CORPUS_PROCESSORS}
                 FIXTURES_REQUIRED "${ARG_CORPUS_FIXTURES}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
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
