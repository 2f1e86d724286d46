# SPDX-License-Identifier: GPL-2.0-or-later
# What an installation holds besides the programs, their manual pages and the
# desktop entry: the bash completion and the AppStream metadata. The Debian
# package (debian/) installs through these rules; its copyright, changelog
# and lintian files are debhelper's to install.

# The project's public address (homepage, sources, screenshots); the Debian
# package's Homepage field names it too (its test compares the two).
set(JT605FW_HOMEPAGE "https://github.com/jt605fw/jt605fw")
set(JT605FW_SCREENSHOT_BASE "https://raw.githubusercontent.com/jt605fw/jt605fw/main/docs/screenshots")
# The desktop program's AppStream id, also the name of its desktop file
# (shell/) and the name the program gives the desktop for its window.
set(JT605FW_APP_ID "io.github.jt605fw.jt605fw")

set(packaging_out ${PROJECT_BINARY_DIR}/packaging)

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

install(FILES ${PROJECT_SOURCE_DIR}/completion/jt605fw-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
if(JT605FW_BUILD_SHELL)
  jt605fw_configure_without_first_line(${CMAKE_CURRENT_LIST_DIR}/${JT605FW_APP_ID}.metainfo.xml.in
                                       ${packaging_out}/${JT605FW_APP_ID}.metainfo.xml)
  install(FILES ${packaging_out}/${JT605FW_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
