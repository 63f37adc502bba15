# What `cmake --install` puts where (GNUInstallDirs), and the Debian package.
#
# The package is made by CPack's DEB generator rather than debhelper: it is
# built from the same build tree as the tests by one command, takes its
# version from project() (no debian/changelog to keep in step), and
# dpkg-shlibdeps still works out the library dependencies.

set(PELORA_RELEASE_DATE 2026-12-15)

install(TARGETS pelora pelora-replay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES
  picture/pelora.png picture/brokenpelora.png picture/armU.png picture/armD.png
  "picture/back++.png" picture/line.png picture/frame.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/pelora/picture)
install(FILES data/screenshot.png DESTINATION ${CMAKE_INSTALL_DATADIR}/pelora)
install(FILES data/invalid.pelora.Pelora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY data/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

configure_file(data/invalid.pelora.Pelora.metainfo.xml.in invalid.pelora.Pelora.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/invalid.pelora.Pelora.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Man pages and the changelog go in gzipped without a time stamp, so the
# package is the same from one build to the next.
find_program(GZIP gzip REQUIRED)
set(pelora_gzipped "")
foreach(page pelora.6 pelora-replay.6)
  configure_file(data/man/${page}.in ${page} @ONLY)
  list(APPEND pelora_gzipped ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${GZIP} -9nc ${page} > ${page}.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${page})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endforeach()
configure_file(data/changelog.in changelog @ONLY)
add_custom_command(OUTPUT changelog.gz
  COMMAND ${GZIP} -9nc changelog > changelog.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog)
list(APPEND pelora_gzipped ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_target(pelora_gzipped ALL DEPENDS ${pelora_gzipped})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz data/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Pelora developers <dev@pelora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catch a falling fruit and throw it as far as you can")
# CPack puts the summary above this and indents each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A one-screen mouse game: catch the fruit as it passes the thrower's hand,
hold a button to charge, aim while the arm winds up, and throw. The
distance is the score; the best one is kept per user.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The on-screen texts are Japanese: the font chooser needs a Gothic face.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic | fonts-japanese-gothic")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.git/")
include(CPack)
