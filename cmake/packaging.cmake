# Installation and the Debian package (bash scripts/package.sh): the programs, the artwork, a
# desktop entry for the console and a systemd unit for the headless relay, installed but not
# enabled.
include(GNUInstallDirs)

install(TARGETS orvo-server orvo-terminal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/images
        DESTINATION ${CMAKE_INSTALL_DATADIR}/orvo-server/assets)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/orvo-server.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/images/orvo.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME orvo-server.png)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/orvo-server.service
        DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvo-server)
# The installation's own folder for the list of approved terminals, the path the program reads
# (known_devices_location_posix.cpp). Only the folder is shipped: the list is a local file of the
# technician or the program, so that no upgrade replaces it and no removal takes it (a purge
# does, in postrm).
install(DIRECTORY DESTINATION /etc/orvo-server
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                              WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvo-server)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvo")
set(CPACK_PACKAGE_CONTACT "Orvo order server <orvo-server@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Store-local order server for restaurant terminals")
set(CPACK_PACKAGE_DESCRIPTION "Relays orders, table locks, status changes and staff calls \
between the store's terminals over TCP port 62345. Runs headless as a systemd service \
(orvo-server.service, not enabled on installation) or with an operator console.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Korean text on screen, and the Secret Service for the remembered password.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, gnome-keyring")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/linux/postinst
    ${PROJECT_SOURCE_DIR}/packaging/linux/prerm
    ${PROJECT_SOURCE_DIR}/packaging/linux/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
