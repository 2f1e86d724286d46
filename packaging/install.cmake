# SPDX-License-Identifier: GPL-2.0-or-later
# What the Debian package holds besides the programs, their manual pages and
# the desktop file: the copyright and changelog files Debian wants, the bash
# completion and the AppStream metadata. The maintainer and the project's
# address come from cpack.cmake.
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})

# The templates' first line names their licence for the source tree only.
function(jt605fw_configure_without_first_line input output)
  file(READ ${input} text)
  # (REGEX REPLACE would take "^" at every line, so cut at the first newline.)
  string(FIND "${text}" "\n" first_newline)
  math(EXPR rest "${first_newline} + 1")
  string(SUBSTRING "${text}" ${rest} -1 text)
  string(CONFIGURE "${text}" text @ONLY)
  file(WRITE ${output} "${text}")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
endfunction()

jt605fw_configure_without_first_line(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${packaging_out}/copyright)
jt605fw_configure_without_first_line(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${packaging_out}/changelog)
jt605fw_configure_without_first_line(${CMAKE_CURRENT_LIST_DIR}/${JT605FW_APP_ID}.metainfo.xml.in
                                     ${packaging_out}/${JT605FW_APP_ID}.metainfo.xml)

# gzip -n leaves out the name and time stamp, so every build makes the same bytes.
add_custom_command(
  OUTPUT ${packaging_out}/changelog.gz
  COMMAND gzip -9n --stdout ${packaging_out}/changelog > ${packaging_out}/changelog.gz
  DEPENDS ${packaging_out}/changelog
  COMMENT "Compressing the changelog"
)
add_custom_target(jt605fw_changelog ALL DEPENDS ${packaging_out}/changelog.gz)

install(FILES ${packaging_out}/copyright ${packaging_out}/changelog.gz DESTINATION ${doc_dir})
install(FILES ${PROJECT_SOURCE_DIR}/completion/jt605fw-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
if(JT605FW_BUILD_SHELL)
  install(FILES ${packaging_out}/${JT605FW_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
jt605fw_configure_without_first_line(${CMAKE_CURRENT_LIST_DIR}/lintian-overrides.in ${packaging_out}/lintian-overrides)
install(FILES ${packaging_out}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${CPACK_PACKAGE_NAME})

# Debian strips its programs of the compiler's .comment notes as well
# (dh_strip); the plain strip CPack runs keeps them. These rules run after
# the programs' own, which strip them.
install(CODE "set(jt605fw_strip \"${CMAKE_STRIP}\")
set(jt605fw_bindir \"${CMAKE_INSTALL_BINDIR}\")")
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP AND jt605fw_strip)
    foreach(program jt605fw jt605fw-cli jt605sim)
      set(path "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${jt605fw_bindir}/${program}")
      if(EXISTS "${path}")
        execute_process(COMMAND "${jt605fw_strip}" --remove-section=.comment "${path}" RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
          message(FATAL_ERROR "cannot remove .comment from ${path}")
        endif()
      endif()
    endforeach()
  endif()
]])
