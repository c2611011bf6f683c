# find_package(Plotmere): the imported target Plotmere::Plotmere (the C and
# C++ header and libPlotmere.so.1), found relative to this file.
get_filename_component(_plotmere_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET Plotmere::Plotmere)
  add_library(Plotmere::Plotmere SHARED IMPORTED)
  set_target_properties(Plotmere::Plotmere PROPERTIES
    IMPORTED_LOCATION "${_plotmere_prefix}/lib/libPlotmere.so.1"
    IMPORTED_SONAME "libPlotmere.so.1"
    INTERFACE_INCLUDE_DIRECTORIES "${_plotmere_prefix}/include")
endif()
set(Plotmere_JAR "${_plotmere_prefix}/share/java/plotmere.jar")
unset(_plotmere_prefix)
