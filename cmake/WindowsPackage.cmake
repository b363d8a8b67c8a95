# The Windows program as a folder that runs as it is (cmake --install into build-windows/package)
# and as an NSIS installer made from that folder (target windows_installer).
install(TARGETS orvo-server orvo-terminal RUNTIME DESTINATION .)
install(FILES ${ORVO_WINDOWS_RUNTIME_DLLS} DESTINATION .)
foreach(module Core Gui Widgets Network)
    install(FILES "${ORVO_QT_PREFIX}/bin/Qt6${module}.dll" DESTINATION .)
endforeach()
# Qt looks for its plug-ins in folders beside the program.
foreach(plugin
        platforms/qwindows.dll platforms/qoffscreen.dll
        styles/qwindowsvistastyle.dll
        imageformats/qico.dll
        tls/qschannelbackend.dll tls/qcertonlybackend.dll)
    get_filename_component(folder ${plugin} DIRECTORY)
    install(FILES "${ORVO_QT_PREFIX}/plugins/${plugin}" DESTINATION ${folder})
endforeach()
install(FILES
    ${PROJECT_SOURCE_DIR}/assets/images/orvo.png
    ${PROJECT_SOURCE_DIR}/assets/images/orvo_tray_icon.ico
    ${PROJECT_SOURCE_DIR}/assets/images/orvo_tray_icon_original.ico
    DESTINATION assets/images)

set(ORVO_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package)
set(ORVO_INSTALLER ${PROJECT_BINARY_DIR}/orvo-server-setup.exe)
find_program(ORVO_MAKENSIS makensis REQUIRED)
add_custom_target(windows_installer ALL
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ORVO_PACKAGE_DIR}
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${ORVO_PACKAGE_DIR}
    COMMAND ${ORVO_MAKENSIS} -V2 -INPUTCHARSET UTF8
        -DVERSION=${PROJECT_VERSION} -DBUILD_NUMBER=${ORVO_BUILD_NUMBER}
        -DPACKAGE_DIR=${ORVO_PACKAGE_DIR} -DOUTFILE=${ORVO_INSTALLER}
        -DICON=${PROJECT_SOURCE_DIR}/assets/images/orvo_tray_icon.ico
        ${PROJECT_SOURCE_DIR}/packaging/windows/orvo-server.nsi
    DEPENDS orvo-server orvo-terminal
    BYPRODUCTS ${ORVO_INSTALLER}
    COMMENT "Packaging build-windows/package and the installer orvo-server-setup.exe"
    VERBATIM)
