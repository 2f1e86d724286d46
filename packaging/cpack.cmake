# SPDX-License-Identifier: GPL-2.0-or-later
# Debian package of the three programs: `cpack -G DEB` in a build tree (or
# `cmake --build DIR --target package`). The install() rules of each program
# live in its own folder; this file only describes the package.

# The maintainer, in the one place it is set: the package's control file,
# its copyright and changelog files take it from here.
set(JT605FW_MAINTAINER "jt605fw developers <jt605fw@users.noreply.github.com>")
# The project's public address (homepage, sources, screenshots).
set(JT605FW_HOMEPAGE "https://github.com/jt605fw/jt605fw")
set(JT605FW_SCREENSHOT_BASE "https://raw.githubusercontent.com/jt605fw/jt605fw/main/docs/screenshots")
# The desktop program's AppStream id, also the name of its desktop file
# (shell/) and the name the program gives the desktop for its window.
set(JT605FW_APP_ID "io.github.jt605fw.jt605fw")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "jt605fw")
set(CPACK_PACKAGE_VENDOR "jt605fw developers")
set(CPACK_PACKAGE_CONTACT "${JT605FW_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${JT605FW_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${JT605FW_HOMEPAGE}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Firmware updater for the Norvo JT605 Zoom camera on a serial line")
# Debian shows the description as it is: lines under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "jt605fw installs a new firmware image into a Norvo JT605 Zoom digital\n\
camera over its RS-232 line or a USB-serial adapter. The package holds the\n\
desktop updater (jt605fw), the same update procedure for a terminal\n\
(jt605fw-cli) and a simulated camera on a pseudo-terminal (jt605sim) for\n\
trying it out without a camera.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
# Debian wants 0755 folders; CPack would take the build user's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian files the device flashers (avrdude, stm32flash, dfu-util, flashrom)
# under electronics; this is one for a camera's serial line.
set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Shared-library dependencies come from dpkg-shlibdeps (package dpkg-dev) on
# the built binaries. Qt loads its window-system plugin at run time, which no
# ELF dependency shows, so that package is named by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")

find_program(JT605FW_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT JT605FW_DPKG_SHLIBDEPS)
  # Without dpkg-dev the run-time libraries must be named by hand.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1, libqt6core6 (>= 6.2), libqt6gui6 (>= 6.2), libqt6widgets6 (>= 6.2), qt6-qpa-plugins")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/install.cmake)
include(CPack)
