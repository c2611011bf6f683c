# Plain-text input (text/, fonts/): FreeType faces and AGG's rasterizer,
# both kept in the .cpp files of text/.
pkg_check_modules(TEXT_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(TEXT_AGG REQUIRED IMPORTED_TARGET libagg)
target_link_libraries(vexel_engine PRIVATE PkgConfig::TEXT_FREETYPE PkgConfig::TEXT_AGG)
# The text oracles need Debian's interpreter (fontTools, numpy, pycairo).
target_compile_definitions(vexel_engine_tests PRIVATE PLOTMERE_PYTHON="${Python3_EXECUTABLE}")
# The collector's reads are checked against FreeType's own file stream.
target_link_libraries(vexel_engine_tests PRIVATE PkgConfig::TEXT_FREETYPE)

# bench_text, run by hand (figures at the end of its source); never
# registered with CTest.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(bench_text ${CMAKE_CURRENT_LIST_DIR}/Text_bench.cpp)
  target_link_libraries(bench_text PRIVATE vexel_engine benchmark::benchmark)
  target_compile_definitions(bench_text PRIVATE PLOTMERE_BINARY_DIR="${CMAKE_BINARY_DIR}"
    PLOTMERE_PYTHON="${Python3_EXECUTABLE}")
  set_target_properties(bench_text PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()
