# The Linux package: `cpack --preset release` (after the release build) makes a .deb with the
# program, its desktop entry and icon, and the technicians' guide.
include(GNUInstallDirs)

# Packing needs the program only, not the benchmarks and test helpers of a full build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS tavno-automation RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/linux/tavno-automation.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/linux/tavno-automation.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(DIRECTORY docs/guide/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavno-automation/guide)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavno-automation)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tavno 자동화 GUI: closes service calls on the portal in a browser")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop tool for copier-service technicians: it fills the work reports of many service\n"
    "calls on the service portal in a real Chrome, Edge or Chromium window, row by row.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tavno automation maintainers <maintainers@tavno.invalid>")
# The libraries the program links come from dpkg-shlibdeps; what it starts or shows does not.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "chromium | google-chrome-stable | microsoft-edge-stable")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-nanum, gnome-keyring, qt6-translations-l10n")
include(CPack)
