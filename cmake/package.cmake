# The packages cpack makes: on Linux a Debian package of everything
# `cmake --install` puts under the prefix, for Windows a zip of ruvo.exe and
# its help folder. One version, the project's, is what every package shows.
set(CPACK_PACKAGE_NAME ruvo)
set(CPACK_PACKAGE_VENDOR "the Ruvo developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sliding-block puzzle: bring the big block to the exit")
set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/ruvo/ruvo)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_GENERATOR ZIP)
  # The installer is made from the zip's files (packaging/windows/).
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/windows/msi.cmake)
  set(CPACK_RUVO_WXS ${CMAKE_SOURCE_DIR}/packaging/windows/ruvo.wxs)
  # The shortcut's and the Apps and Features entry's icon (tools/ruvo-ico).
  set(CPACK_RUVO_ICON ${CMAKE_SOURCE_DIR}/packaging/windows/ruvo.ico)
  set(CPACK_RUVO_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
  # ruvo-1.02-win64/ruvo.exe, ruvo-1.02-win64/help/...
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  # The build keeps its debugging symbols; the package does without.
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the Ruvo developers <ruvo@users.noreply.github.com>")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[Ten blocks lie on a board of five by four cells with two cells free. Drag a
block with the mouse: it slides cell by cell and pushes whatever stands in
its way, as long as every block in the chain can move. Bring the big square
block to the opening in the left side of the frame to win. Two start
positions with recorded solutions, one saved position, menus and help in
English and German.]=])
  # The libraries the game links, found by dpkg-shlibdeps; Qt's platform
  # plugins are loaded at run time, so no library names them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
  # The German texts of the standard buttons in the boxes.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

  # Debian keeps games in /usr/games; the help is found from there as well
  # (../share/ruvo/help). The changelog and lintian's overrides are the
  # package's alone.
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/deb-stage.cmake)
  set(CPACK_RUVO_DEBIAN_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
  set(CPACK_RUVO_LINTIAN_OVERRIDES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides)
endif()

include(CPack)
