# SPDX-License-Identifier: GPL-2.0-or-later
# Desktop integration: the menu entry (named by the program's AppStream id,
# which main.cpp gives the desktop too) and the icons it names, at each size
# of the icon theme and as SVG.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/io.github.jt605fw.jt605fw.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
get_target_property(jt605fw_pictures_dir jt605_pictures JT605_PICTURES_DIR)
foreach(size 32 48 64 128)
  install(FILES ${jt605fw_pictures_dir}/jt605fw-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME jt605fw.png)
endforeach()
install(FILES ${jt605fw_pictures_dir}/jt605fw.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
