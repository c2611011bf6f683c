# Run with -P: ICC, DINGBATS, CMAPS, OUT.
file(MAKE_DIRECTORY ${OUT}/ICCs ${OUT}/Fonts ${OUT}/CMaps)
file(COPY_FILE ${ICC} ${OUT}/ICCs/ISOcoated_v2_bas.ICC ONLY_IF_DIFFERENT)
file(COPY_FILE ${DINGBATS} ${OUT}/Fonts/ZAPFDING.TTF ONLY_IF_DIFFERENT)
# poppler-data keeps one folder per character collection; a CMap is looked
# up by its bare name, so the folders are flattened.
file(GLOB_RECURSE cmaps LIST_DIRECTORIES false ${CMAPS}/*)
foreach(c ${cmaps})
  get_filename_component(name ${c} NAME)
  file(COPY_FILE ${c} ${OUT}/CMaps/${name} ONLY_IF_DIFFERENT)
endforeach()
