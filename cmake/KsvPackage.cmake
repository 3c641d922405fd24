# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: cpack -G DEB in the build folder, or cmake --build <build> --target package.
# It holds what the install rules install, under the prefix /usr; Depends comes from
# dpkg-shlibdeps, run on the stripped executables.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "ksvmon")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "ksvmon developers")
set(CPACK_PACKAGE_CONTACT "${KSV_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monitor for a network of laboratory resistance thermometers")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KSV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: Qt's platform plugins (without them the
# window cannot open), and the Russian texts of Qt's own buttons and dialogs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
# Reading the journal and the exports outside the program, as the README shows.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sqlite3, python3-pandas")
if(KSV_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KSV_HOMEPAGE}")
endif()
# The long description, below the summary line; CPack indents it and marks its empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "ksvmon watches a network of laboratory resistance thermometers reached through
a USB HID network adapter. It polls every configured thermometer while a
recording is on and shows R and T live as graphs and numbers, keeps every point
in an SQLite journal that survives a crash, saves and opens graph data files,
exports the values for spreadsheets and as timestamped CSV (also with the
command-line tool ksvmon-export), keeps an event log of all traffic, shows
whether every thermometer answers, watches limits, edits the list of
thermometers, reads and writes a thermometer's calibration coefficients,
address and password, fits Callendar-Van Dusen coefficients to calibration
points (also with the command-line tool ksvmon-fit), and counts reported
resets.

The user interface is in Russian. A built-in simulated thermometer network
lets anyone try the program without hardware.")
# conffiles: the administrator's edits of /etc/ksvmon/ksvmon.ini survive upgrades.
file(WRITE ${PROJECT_BINARY_DIR}/debian/conffiles "${CMAKE_INSTALL_FULL_SYSCONFDIR}/ksvmon/ksvmon.ini\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/packaging/debian/postinst;${PROJECT_SOURCE_DIR}/packaging/debian/prerm;${PROJECT_SOURCE_DIR}/packaging/debian/postrm;${PROJECT_BINARY_DIR}/debian/conffiles")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

# The executable decides where its files live by comparing its folder with the bin folder of
# the prefix it was built for (core/fileio/program_folder): a package built for any other
# prefix would keep its files in /usr/bin's stead. cpack reads this file before it starts.
set(KSV_CPACK_PREFIX "${CMAKE_INSTALL_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/KsvCPackChecks.cmake.in
               ${PROJECT_BINARY_DIR}/KsvCPackChecks.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/KsvCPackChecks.cmake")

include(CPack)
