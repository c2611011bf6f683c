# Plain-text input (text/, fonts/): FreeType faces and AGG's rasterizer,
# both kept in the .cpp files of text/.
pkg_check_modules(TEXT_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(TEXT_AGG REQUIRED IMPORTED_TARGET libagg)
target_link_libraries(vexel_engine PRIVATE PkgConfig::TEXT_FREETYPE PkgConfig::TEXT_AGG)
# The text oracles need Debian's interpreter (fontTools, numpy, pycairo).
target_compile_definitions(vexel_engine_tests PRIVATE PLOTMERE_PYTHON="${Python3_EXECUTABLE}")
