# Music-symbol fonts Lxfont1.ttf and Lxfont2.ttf, generated from the glyph
# programs in assets/fonts/ by tools/fontgen/make_fonts.py.
#
# fontTools comes from Debian's python3-fonttools, which only the system
# interpreter sees (a pyenv python3 earlier on PATH would not have it).

if(EXISTS /usr/bin/python3)
  set(_lumi_python /usr/bin/python3)
else()
  find_program(_lumi_python python3 REQUIRED)
endif()
set(LUMI_DEBIAN_PYTHON "${_lumi_python}" CACHE FILEPATH "Python interpreter that has fontTools (python3-fonttools)")
unset(_lumi_python)

set(LUMI_FONT_DIR "${CMAKE_BINARY_DIR}/fonts")
set(_lumi_font_files "${LUMI_FONT_DIR}/Lxfont1.ttf" "${LUMI_FONT_DIR}/Lxfont2.ttf")
set(_lumi_font_sources
  "${CMAKE_CURRENT_LIST_DIR}/../assets/fonts/lxfont1.glyphs"
  "${CMAKE_CURRENT_LIST_DIR}/../assets/fonts/lxfont2.glyphs"
  "${CMAKE_CURRENT_LIST_DIR}/../assets/fonts/strokes.txt"
  "${CMAKE_CURRENT_LIST_DIR}/../tools/fontgen/make_fonts.py"
  "${CMAKE_CURRENT_LIST_DIR}/../tools/fontgen/outline.py")
cmake_path(NORMAL_PATH CMAKE_CURRENT_LIST_DIR OUTPUT_VARIABLE _lumi_fonts_cmake_dir)
cmake_path(GET _lumi_fonts_cmake_dir PARENT_PATH _lumi_source_root)

add_custom_command(
  OUTPUT ${_lumi_font_files}
  COMMAND "${LUMI_DEBIAN_PYTHON}" "${_lumi_source_root}/tools/fontgen/make_fonts.py" --out "${LUMI_FONT_DIR}"
  DEPENDS ${_lumi_font_sources}
  WORKING_DIRECTORY "${_lumi_source_root}"
  COMMENT "Generating the music fonts Lxfont1.ttf and Lxfont2.ttf"
  VERBATIM)
add_custom_target(lumi_fonts ALL DEPENDS ${_lumi_font_files})

install(FILES ${_lumi_font_files} DESTINATION share/lumiscore)

if(BUILD_TESTING)
  add_test(NAME fonts.coverage
    COMMAND "${LUMI_DEBIAN_PYTHON}" "${_lumi_source_root}/tests/drawing/fonts/check_fonts.py" --dir "${LUMI_FONT_DIR}")
endif()

unset(_lumi_font_sources)
unset(_lumi_fonts_cmake_dir)
unset(_lumi_source_root)
