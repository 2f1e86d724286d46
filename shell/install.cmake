# SPDX-License-Identifier: GPL-2.0-or-later
# Desktop integration: the menu entry and the icon it names.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/jt605fw.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
get_target_property(jt605fw_icon_png jt605_pictures JT605_ICON_PNG)
install(FILES ${jt605fw_icon_png}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
        RENAME jt605fw.png)
