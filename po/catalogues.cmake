# SPDX-License-Identifier: GPL-2.0-or-later
# The message catalogues, included by res/: each language's PO file
# compiled by msgfmt and the pseudo-language "qps" made from the template,
# built into jt605_res as data (nothing is read at run time).
find_program(JT605FW_MSGFMT msgfmt REQUIRED)
find_program(JT605FW_MSGEN msgen REQUIRED)
find_program(JT605FW_MSGFILTER msgfilter REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(JT605FW_LANGUAGES de ja CACHE INTERNAL "the translated languages, one PO file each under po/")
set(po_dir ${PROJECT_SOURCE_DIR}/po)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/po)
set(template ${po_dir}/jt605fw.pot)
set(mo_dir ${CMAKE_BINARY_DIR}/po)
set(mo_files "")
foreach(language IN LISTS JT605FW_LANGUAGES)
  # --check refuses a translation whose printf directives differ from the English.
  add_custom_command(
    OUTPUT ${mo_dir}/${language}.mo
    COMMAND ${JT605FW_MSGFMT} --check -o ${mo_dir}/${language}.mo ${po_dir}/${language}.po
    DEPENDS ${po_dir}/${language}.po
    COMMENT "Compiling the ${language} catalogue"
    VERBATIM)
  list(APPEND mo_files ${mo_dir}/${language}.mo)
endforeach()

add_custom_command(
  OUTPUT ${mo_dir}/qps.mo
  COMMAND ${JT605FW_MSGEN} -o ${mo_dir}/en.po ${template}
  COMMAND ${JT605FW_MSGFILTER} --keep-header -i ${mo_dir}/en.po -o ${mo_dir}/qps.po
          ${Python3_EXECUTABLE} ${po_dir}/pseudo.py
  # Made here, so its header names no translator: only its directives are checked.
  COMMAND ${JT605FW_MSGFMT} --check-format -o ${mo_dir}/qps.mo ${mo_dir}/qps.po
  DEPENDS ${template} ${po_dir}/pseudo.py
  COMMENT "Making the pseudo-language catalogue"
  VERBATIM)
list(APPEND mo_files ${mo_dir}/qps.mo)

set(JT605FW_CATALOGUES_CPP ${CMAKE_BINARY_DIR}/po/catalogues.cpp CACHE INTERNAL "")
add_custom_command(
  OUTPUT ${JT605FW_CATALOGUES_CPP}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${JT605FW_CATALOGUES_CPP} -DMO_DIR=${mo_dir}
          "-DLANGUAGES=${JT605FW_LANGUAGES};qps" -P ${po_dir}/embed_catalogues.cmake
  DEPENDS ${mo_files} ${po_dir}/embed_catalogues.cmake
  COMMENT "Building the catalogues into the program"
  VERBATIM)
