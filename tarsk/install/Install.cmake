# The SDK as a Linux user installs it (cmake --install build --prefix P):
#   P/lib/plotmere/   libPlotmere.so.1.0.0 (and its SONAME link, for the
#                     Java bridge's $ORIGIN), libPlotmere.Java.so,
#                     Options.vxlt, ICCs/, Fonts/, CMaps/
#   P/lib/libPlotmere.so.1, P/lib/libPlotmere.so   links into plotmere/
#                     (the library resolves links to find its folder)
#   P/include/plotmere/Plotmere.h, P/lib/pkgconfig/plotmere.pc,
#   P/lib/cmake/Plotmere/ (Plotmere::Plotmere), P/share/java/plotmere.jar,
#   P/bin/plotmere-convert
set(PLOTMERE_PACKAGE_VERSION 1.0.0)
install(TARGETS Plotmere LIBRARY DESTINATION lib/plotmere NAMELINK_SKIP)
install(FILES ${PLOTMERE_DEFAULT_OPTIONS} DESTINATION lib/plotmere)
install(DIRECTORY ${PLOTMERE_OUTPUT_DIR}/ICCs ${PLOTMERE_OUTPUT_DIR}/Fonts ${PLOTMERE_OUTPUT_DIR}/CMaps
  DESTINATION lib/plotmere)
install(CODE "
  set(lib \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib\")
  foreach(name libPlotmere.so.1 libPlotmere.so)
    file(REMOVE \"\${lib}/\${name}\")
    file(CREATE_LINK plotmere/libPlotmere.so.1.0.0 \"\${lib}/\${name}\" SYMBOLIC)
  endforeach()
")
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/include/plotmere/Plotmere.h DESTINATION include/plotmere)

configure_file(${CMAKE_CURRENT_LIST_DIR}/plotmere.pc.in ${CMAKE_BINARY_DIR}/tarsk/plotmere.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/tarsk/plotmere.pc DESTINATION lib/pkgconfig)

include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/tarsk/PlotmereConfigVersion.cmake
  VERSION ${PLOTMERE_PACKAGE_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/PlotmereConfig.cmake ${CMAKE_BINARY_DIR}/tarsk/PlotmereConfigVersion.cmake
  DESTINATION lib/cmake/Plotmere)

# The install checks: a fixture installs the build into a folder of its
# own (a copy of a few megabytes), the checks read the installed files.
set(PLOTMERE_TEST_PREFIX ${CMAKE_BINARY_DIR}/tarsk/install-tree)
add_test(NAME tarsk_install
  COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR
          ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${PLOTMERE_TEST_PREFIX})
set_tests_properties(tarsk_install PROPERTIES FIXTURES_SETUP tarsk_install
  FIXTURES_REQUIRED tarsk_install_clean)
add_test(NAME tarsk_install_clean COMMAND ${CMAKE_COMMAND} -E rm -rf ${PLOTMERE_TEST_PREFIX})
set_tests_properties(tarsk_install_clean PROPERTIES FIXTURES_SETUP tarsk_install_clean)
add_test(NAME tarsk_install_check
  COMMAND /bin/bash ${CMAKE_CURRENT_LIST_DIR}/check_install.sh ${PLOTMERE_TEST_PREFIX}
          ${CMAKE_BINARY_DIR}/tarsk/consumers ${CMAKE_C_COMPILER} ${CMAKE_COMMAND} ${CMAKE_CURRENT_LIST_DIR}/consumers)
# An instrumented library loads only into a program built with the same
# sanitizer flags: the consumers get them.
list(JOIN PLOTMERE_SANITIZER_FLAGS " " consumer_flags)
set_tests_properties(tarsk_install_check PROPERTIES FIXTURES_REQUIRED tarsk_install
  ENVIRONMENT "PLOTMERE_CONSUMER_FLAGS=${consumer_flags}" LABELS corpus)

# The exports through dlopen of the installed library (no static library of
# ours in the program).
add_executable(tarsk_exports_tests api/exports/Exports_dlopen_test.cpp)
target_link_libraries(tarsk_exports_tests PRIVATE GTest::gtest GTest::gtest_main ${CMAKE_DL_LIBS})
target_include_directories(tarsk_exports_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/include)
plotmere_test_code(tarsk_exports_tests)
target_compile_definitions(tarsk_exports_tests PRIVATE
  PLOTMERE_BINARY_DIR="${CMAKE_BINARY_DIR}"
  TARSK_INSTALL_PREFIX="${PLOTMERE_TEST_PREFIX}"
  TARSK_FIXTURES_DIR="${tarsk_fixtures}")
gtest_discover_tests(tarsk_exports_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${PLOTMERE_DISCOVERY_TIMEOUT}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  PROPERTIES FIXTURES_REQUIRED "tarsk_install;tarsk_fixtures")
