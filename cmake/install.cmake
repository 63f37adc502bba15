# What `cmake --install` puts where (GNUInstallDirs), and the Debian package.
#
# The package is made by CPack's DEB generator rather than debhelper: it is
# built from the same build tree as the tests by one command, takes its
# version from project() (no debian/changelog to keep in step), and
# dpkg-shlibdeps still works out the library dependencies.

set(PELORA_RELEASE_DATE 2026-12-15)
# Two packages: the game, and pelora-board where it is built.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME game)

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

# The board: its own program in bin/ (not the games' folder), a systemd
# unit, its man page and its own changelog.
if(TARGET pelora-board)
  install(TARGETS pelora-board RUNTIME DESTINATION bin COMPONENT board)
  install(FILES data/board/pelora-board.service DESTINATION lib/systemd/system COMPONENT board)
  configure_file(data/board/pelora-board.1.in pelora-board.1 @ONLY)
  configure_file(data/board/changelog.in board/changelog @ONLY)
  set(board_gzipped ${CMAKE_CURRENT_BINARY_DIR}/pelora-board.1.gz
                    ${CMAKE_CURRENT_BINARY_DIR}/board/changelog.gz)
  add_custom_command(OUTPUT pelora-board.1.gz
    COMMAND ${GZIP} -9nc pelora-board.1 > pelora-board.1.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/pelora-board.1)
  add_custom_command(OUTPUT board/changelog.gz
    COMMAND ${GZIP} -9nc board/changelog > board/changelog.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/board/changelog)
  add_custom_target(pelora_board_gzipped ALL DEPENDS ${board_gzipped})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pelora-board.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT board)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/board/changelog.gz data/copyright
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/pelora-board COMPONENT board)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME pelora)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_COMPONENT_GAME_DESCRIPTION "catch a falling fruit and throw it as far as you can
A one-screen mouse game: catch the fruit as it passes the thrower's hand,
hold a button to charge, aim while the arm winds up, and throw. The
distance is the score; the best one is kept per user.")
if(TARGET pelora-board)
  list(APPEND CPACK_COMPONENTS_ALL board)
  set(CPACK_DEBIAN_BOARD_PACKAGE_NAME pelora-board)
  set(CPACK_DEBIAN_BOARD_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_BOARD_PACKAGE_DEPENDS "")
  set(CPACK_COMPONENT_BOARD_DESCRIPTION "world board server for Pelora, checking each score by replay
A score reaches the board only with the recording of the throw that made
it: the server replays the recording through the game's own rules and
keeps the distance of its landing. SQLite by default, PostgreSQL for
several servers. Runs as a systemd service with its own user.")
  set(CPACK_DEBIAN_BOARD_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/data/board/postinst
    ${CMAKE_CURRENT_SOURCE_DIR}/data/board/prerm
    ${CMAKE_CURRENT_SOURCE_DIR}/data/board/postrm)
  set(CPACK_DEBIAN_BOARD_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
set(CPACK_PACKAGE_NAME pelora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Pelora developers <dev@pelora.invalid>")
# Each package's summary is the first line of its description: no summary
# of the whole, which CPack would put above both.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The on-screen texts are Japanese: the font chooser needs a Gothic face.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-ipafont-gothic | fonts-japanese-gothic")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.git/")
include(CPack)
