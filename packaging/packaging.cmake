# The Debian package (make package): the programs under /usr/bin, the shared
# files under /usr/share/quvo (bill templates, the user's guide with its
# pictures), the menu entry and the icon. The installed program keeps its data
# in the user's data folder (see app/programpaths.h).
include(GNUInstallDirs)
# cpack packs what is built (make package builds first); it never starts a build of everything itself.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(QUVO_SHARE ${CMAKE_INSTALL_DATADIR}/quvo)
set(QUVO_PACKAGING ${CMAKE_CURRENT_SOURCE_DIR}/packaging)

install(TARGETS quvo quvo-newdb quvo-migrate RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY printing/templates/ DESTINATION ${QUVO_SHARE}/report)
install(DIRECTORY 帮助说明/ DESTINATION ${QUVO_SHARE}/帮助说明)
# The guide refers to its pictures as docs/….
install(DIRECTORY docs/ DESTINATION ${QUVO_SHARE}/帮助说明/docs FILES_MATCHING PATTERN "*.png")
install(FILES ${QUVO_PACKAGING}/quvo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUVO_PACKAGING}/quvo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${QUVO_PACKAGING}/icons/${size}x${size}/quvo.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

configure_file(${QUVO_PACKAGING}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_target(quvo_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${QUVO_PACKAGING}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual pages, compressed as Debian keeps them.
set(QUVO_MANPAGES)
foreach(page quvo quvo-newdb quvo-migrate)
  set(out ${CMAKE_BINARY_DIR}/packaging/${page}.1.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND gzip -9nc ${QUVO_PACKAGING}/man/${page}.1 > ${out}
    DEPENDS ${QUVO_PACKAGING}/man/${page}.1)
  list(APPEND QUVO_MANPAGES ${out})
endforeach()
add_custom_target(quvo_manpages ALL DEPENDS ${QUVO_MANPAGES})
install(FILES ${QUVO_MANPAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quvo)
set(CPACK_PACKAGE_VENDOR "Quvo 软件")
set(CPACK_PACKAGE_CONTACT "Quvo 软件 <support@quvo.cn>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "purchase, sales and stock for a trader in medical devices")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Quvo 医疗器械进销存 records inbound and outbound bills line by line, keeps the\nstock of every product batch, tracks what customers owe and what is owed to\nsuppliers, prints the bills, reports stock, sales and profit, exports grids\nto spreadsheets and backs up its database. The interface is in Chinese.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quvo.cn/)
# The libraries the binaries link come from dpkg-shlibdeps; what Qt loads at
# run time is named here: the database drivers, the platform plugin, the
# Chinese fonts and Qt's own translations.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins, fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
