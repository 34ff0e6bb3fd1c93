# Installs the program as a desktop program: the executable, its desktop entry and AppStream
# metainfo, and the icon at every size the icon theme looks up. The UI document is embedded in
# the executable, so nothing else is installed. The same rules fill the Debian package.
include(GNUInstallDirs)

install(TARGETS zindra-mipo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/roz.ududivedad.uru.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/roz.ududivedad.uru.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${PROJECT_SOURCE_DIR}/icons/zindra-mipo.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# `cpack` (or the `package` target) makes zindra-mipo_<version>_<arch>.deb in the build folder.
# dpkg-shlibdeps works out the library packages the executable needs, so Depends follows
# whatever the program links against.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zindra-mipo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "you")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A lightweight floating desktop pet companion")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "you")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
