# The engine proper: module/ (start and stop), fonts/ (installed-font
# registry), teigha/ (the DWG module's entry), bitmap/, document/ (engine
# document and page), pdf/ (the PDF input) and text/ (the plain-text input).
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
  list(FILTER folder_tests EXCLUDE REGEX "_corpus_test\\.cpp$|_threads_test\\.cpp$")
  list(APPEND engine_sources ${folder_sources})
  list(APPEND engine_tests ${folder_tests})
endforeach()

plotmere_library(vexel_engine SOURCES ${engine_sources} DEPS vexel_options vexel_util folian_dal)

# The PDF fixtures are written with pikepdf at test time (a CTest fixture),
# into the build folder.
set(engine_fixtures ${CMAKE_BINARY_DIR}/vexel/core/fixtures)
add_test(NAME vexel_engine_fixtures
  COMMAND ${PLOTMERE_PIKEPDF_PYTHON} ${engine_dir}/pdf/testing/make_fixtures.py ${engine_fixtures})
set_tests_properties(vexel_engine_fixtures PROPERTIES FIXTURES_SETUP vexel_engine_fixtures)

add_executable(vexel_engine_tests ${engine_tests} ${engine_dir}/pdf/testing/EngineTesting.cpp)
target_link_libraries(vexel_engine_tests PRIVATE vexel_engine GTest::gtest GTest::gtest_main)
plotmere_test_code(vexel_engine_tests)
target_compile_definitions(vexel_engine_tests PRIVATE
  PLOTMERE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  PLOTMERE_BINARY_DIR="${CMAKE_BINARY_DIR}"
  PLOTMERE_LIB_DIR="${PLOTMERE_OUTPUT_DIR}"
  ENGINE_FIXTURES_DIR="${engine_fixtures}")
add_dependencies(vexel_engine_tests plotmere_resources)
gtest_discover_tests(vexel_engine_tests DISCOVERY_MODE PRE_TEST
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  PROPERTIES FIXTURES_REQUIRED vexel_engine_fixtures)

# The plain-text input's own settings (FreeType, AGG, its oracles).
include(${engine_dir}/text/Text.cmake)
