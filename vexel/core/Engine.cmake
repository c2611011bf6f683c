# The engine proper: module/ (start and stop), fonts/ (installed-font
# registry), teigha/ (the DWG module's entry), bitmap/ (with its image
# export), unicode/ (the clean-up of glyph texts), geometry/ (paths and
# their clipping over AGG and Clipper), document/ (engine document and
# page), pdf/ (the PDF input) and text/ (the plain-text input).
# They read the options record and the template records, so they build one
# library above vexel_options (VEXEL_ENGINE_FOLDERS comes from
# vexel/core/CMakeLists.txt).
set(engine_dir ${CMAKE_CURRENT_LIST_DIR})
set(engine_sources)
set(engine_tests)
foreach(folder IN LISTS VEXEL_ENGINE_FOLDERS)
  file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS ${engine_dir}/${folder}/*.cpp)
  list(FILTER folder_sources EXCLUDE REGEX "_test\\.cpp$|_bench\\.cpp$|/testing/|/corpus/")
  file(GLOB_RECURSE folder_tests CONFIGURE_DEPENDS ${engine_dir}/${folder}/*_test.cpp)
  list(FILTER folder_tests EXCLUDE REGEX "_corpus_test\\.cpp$")
  list(APPEND engine_sources ${folder_sources})
  list(APPEND engine_tests ${folder_tests})
endforeach()

plotmere_library(vexel_engine SOURCES ${engine_sources} DEPS vexel_options vexel_util folian_dal folian_rendering)
# The bitmap export's FreeImage wrapper classes; FreeImage itself comes with
# the access layer, which starts it.
find_library(FREEIMAGEPLUS_LIBRARY freeimageplus REQUIRED)
target_link_libraries(vexel_engine PRIVATE ${FREEIMAGEPLUS_LIBRARY})
# AGG's curve converter and Clipper, both only in the .cpp files of geometry/.
pkg_check_modules(GEOMETRY_AGG REQUIRED IMPORTED_TARGET libagg)
pkg_check_modules(GEOMETRY_CLIPPER REQUIRED IMPORTED_TARGET polyclipping)
target_link_libraries(vexel_engine PRIVATE PkgConfig::GEOMETRY_AGG PkgConfig::GEOMETRY_CLIPPER)

# The PDF fixtures are written with pikepdf at test time (a CTest fixture),
# into the build folder.
set(engine_fixtures ${CMAKE_BINARY_DIR}/vexel/core/fixtures)
add_test(NAME vexel_engine_fixtures
  COMMAND ${PLOTMERE_PIKEPDF_PYTHON} ${engine_dir}/pdf/testing/make_fixtures.py ${engine_fixtures})
set_tests_properties(vexel_engine_fixtures PROPERTIES FIXTURES_SETUP vexel_engine_fixtures)

# The page render is compared with pdftoppm's PPM and PGM files (the
# Netpbm reader runs its peers through Tools.cpp).
add_executable(vexel_engine_tests ${engine_tests} ${engine_dir}/pdf/testing/EngineTesting.cpp
  ${CMAKE_SOURCE_DIR}/folian/rendering/testing/Netpbm.cpp ${CMAKE_SOURCE_DIR}/folian/rendering/testing/Tools.cpp
  ${CMAKE_SOURCE_DIR}/folian/cos/testing/CpuTime.cpp)
target_link_libraries(vexel_engine_tests PRIVATE vexel_engine GTest::gtest GTest::gtest_main)
plotmere_test_code(vexel_engine_tests)
target_compile_definitions(vexel_engine_tests PRIVATE
  PLOTMERE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  PLOTMERE_BINARY_DIR="${CMAKE_BINARY_DIR}"
  PLOTMERE_LIB_DIR="${PLOTMERE_OUTPUT_DIR}"
  PLOTMERE_PYTHON="${Python3_EXECUTABLE}"
  ENGINE_FIXTURES_DIR="${engine_fixtures}")
add_dependencies(vexel_engine_tests plotmere_resources)
gtest_discover_tests(vexel_engine_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${PLOTMERE_DISCOVERY_TIMEOUT}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  PROPERTIES FIXTURES_REQUIRED vexel_engine_fixtures)

# The ThreadSanitizer build (scripts/tsan) runs the threads tests (one engine
# document, one font table) as a small binary of its own.
if(PLOTMERE_TSAN)
  add_executable(vexel_engine_threads_tests ${engine_dir}/pdf/Document_threads_test.cpp
    ${engine_dir}/fonts/FontTrackers_threads_test.cpp
    ${engine_dir}/pdf/testing/EngineTesting.cpp)
  target_link_libraries(vexel_engine_threads_tests PRIVATE vexel_engine GTest::gtest GTest::gtest_main)
  target_compile_definitions(vexel_engine_threads_tests PRIVATE
    PLOTMERE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PLOTMERE_LIB_DIR="${PLOTMERE_OUTPUT_DIR}"
    ENGINE_FIXTURES_DIR="${engine_fixtures}")
endif()

# The corpus walk: the probe in a child per file under a CPU limit, against
# pikepdf and a classifier of the page contents (label corpus).
add_executable(vexel_engine_corpus_probe ${engine_dir}/pdf/corpus/EngineProbe.cpp)
target_link_libraries(vexel_engine_corpus_probe PRIVATE vexel_engine)
add_test(NAME vexel_engine_corpus
  COMMAND ${PLOTMERE_PIKEPDF_PYTHON} ${engine_dir}/pdf/corpus/engine_corpus.py
          $<TARGET_FILE:vexel_engine_corpus_probe> ${PLOTMERE_OUTPUT_DIR}
          ${CMAKE_SOURCE_DIR}/../shared/corpus ${CMAKE_BINARY_DIR}/vexel/core/engine_corpus)
set_tests_properties(vexel_engine_corpus PROPERTIES LABELS corpus PROCESSORS 3
  FIXTURES_REQUIRED corpus_traces ENVIRONMENT PLOTMERE_CORPUS_TRACES=${PLOTMERE_CORPUS_TRACES})

# bench_engine, run by hand (figures in its source); never registered with
# CTest. Input: pages_1000.pdf from the target bench_dal_inputs; the large
# files are written beside it at start-up (pdf/testing/make_large_pdfs.py).
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(bench_engine ${engine_dir}/pdf/Document_bench.cpp)
  target_link_libraries(bench_engine PRIVATE vexel_engine benchmark::benchmark)
  target_compile_definitions(bench_engine PRIVATE
    PLOTMERE_LIB_DIR="${PLOTMERE_OUTPUT_DIR}" ENGINE_BENCH_DIR="${CMAKE_BINARY_DIR}/bench"
    ENGINE_SOURCE_DIR="${engine_dir}" PLOTMERE_PIKEPDF_PYTHON="${PLOTMERE_PIKEPDF_PYTHON}")
  set_target_properties(bench_engine PROPERTIES EXCLUDE_FROM_ALL TRUE)
  # bench_image_export: the bitmap's PNG encoding beside FreeImage's own.
  add_executable(bench_image_export ${engine_dir}/bitmap/ImageExport_bench.cpp)
  target_link_libraries(bench_image_export PRIVATE vexel_engine benchmark::benchmark)
  set_target_properties(bench_image_export PROPERTIES EXCLUDE_FROM_ALL TRUE)
  # bench_engine_fonts: the registry beside fontconfig, the font table's advances
  # beside bare FreeType.
  pkg_check_modules(FONTS_BENCH REQUIRED IMPORTED_TARGET fontconfig freetype2)
  add_executable(bench_engine_fonts ${engine_dir}/fonts/Fonts_bench.cpp)
  target_link_libraries(bench_engine_fonts PRIVATE vexel_engine benchmark::benchmark PkgConfig::FONTS_BENCH)
  set_target_properties(bench_engine_fonts PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()

# The plain-text input's own settings (FreeType, AGG, its oracles).
include(${engine_dir}/text/Text.cmake)
