# SPDX-License-Identifier: GPL-2.0-or-later
# Debian package of the three programs: `cpack -G DEB` in a build tree (or
# `cmake --build DIR --target package`). The install() rules of each program
# live in its own folder; this file only describes the package.

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "jt605fw")
set(CPACK_PACKAGE_VENDOR "jt605fw developers")
set(CPACK_PACKAGE_CONTACT "jt605fw developers <jt605fw@localhost>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Firmware updater for the Norvo JT605 Zoom camera on a serial line")
set(CPACK_PACKAGE_DESCRIPTION
    "jt605fw installs a new firmware image into a Norvo JT605 Zoom digital camera over\n\
its RS-232 line or a USB-serial adapter. The package holds the desktop updater\n\
(jt605fw), the same update procedure for a terminal (jt605fw-cli) and a simulated\n\
camera on a pseudo-terminal (jt605sim) for trying it out without a camera.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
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

include(CPack)
