# Resource folders beside libPlotmere.so, copied from installed packages at
# build time; none of these files is kept in the repository.
set(PLOTMERE_ICC_SOURCE /usr/share/color/icc/ghostscript/default_cmyk.icc)
set(PLOTMERE_DINGBATS_SOURCE /usr/share/fonts/opentype/urw-base35/D050000L.otf)
set(PLOTMERE_CMAP_SOURCE_DIR /usr/share/poppler/cMap)

foreach(f ${PLOTMERE_ICC_SOURCE} ${PLOTMERE_DINGBATS_SOURCE} ${PLOTMERE_CMAP_SOURCE_DIR})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing: run scripts/install-deps")
  endif()
endforeach()

set(PLOTMERE_RESOURCE_STAMP ${CMAKE_BINARY_DIR}/resources.stamp)
add_custom_command(
  OUTPUT ${PLOTMERE_RESOURCE_STAMP}
  COMMAND ${CMAKE_COMMAND}
          -DICC=${PLOTMERE_ICC_SOURCE}
          -DDINGBATS=${PLOTMERE_DINGBATS_SOURCE}
          -DCMAPS=${PLOTMERE_CMAP_SOURCE_DIR}
          -DOUT=${PLOTMERE_OUTPUT_DIR}
          -P ${CMAKE_SOURCE_DIR}/cmake/CopyResources.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${PLOTMERE_RESOURCE_STAMP}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/CopyResources.cmake
  COMMENT "Placing ICCs, Fonts and CMaps beside the library")
add_custom_target(plotmere_resources ALL DEPENDS ${PLOTMERE_RESOURCE_STAMP})
