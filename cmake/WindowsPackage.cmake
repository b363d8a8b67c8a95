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

# Signing, when a certificate is given: the programs, the uninstaller and the installer, with
# osslsigncode (scripts/sign-windows.sh). The password is never a cache value: it comes from the
# file ORVO_SIGN_PASSWORD_FILE names or from the environment variable ORVO_SIGN_PASSWORD.
set(ORVO_SIGN_PKCS12 "$ENV{ORVO_SIGN_PKCS12}" CACHE FILEPATH
    "PKCS#12 file (certificate and key) to sign the Windows programs and installer with; empty: unsigned")
set(ORVO_SIGN_PASSWORD_FILE "$ENV{ORVO_SIGN_PASSWORD_FILE}" CACHE FILEPATH
    "File holding the PKCS#12 file's password (else the environment variable ORVO_SIGN_PASSWORD)")
set(orvo_sign_script ${PROJECT_SOURCE_DIR}/scripts/sign-windows.sh)
set(orvo_sign_env ${CMAKE_COMMAND} -E env)
if(ORVO_SIGN_PASSWORD_FILE)
    list(APPEND orvo_sign_env ORVO_SIGN_PASSWORD_FILE=${ORVO_SIGN_PASSWORD_FILE})
endif()

# The shipped programs are stripped; their debug information stays beside the build in
# symbols/, linked by name (.gnu_debuglink) for reading crash dumps.
set(ORVO_SYMBOLS_DIR ${PROJECT_BINARY_DIR}/symbols)
set(orvo_package_steps)
foreach(program orvo-server orvo-terminal)
    set(symbols ${ORVO_SYMBOLS_DIR}/${program}.debug)
    list(APPEND orvo_package_steps
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${program}> ${symbols}
        COMMAND ${CMAKE_COMMAND} -E chdir ${ORVO_SYMBOLS_DIR} ${CMAKE_OBJCOPY} --strip-debug
            --add-gnu-debuglink=${program}.debug ${ORVO_PACKAGE_DIR}/${program}.exe)
    if(ORVO_SIGN_PKCS12)
        list(APPEND orvo_package_steps COMMAND ${orvo_sign_env} bash ${orvo_sign_script}
            ${ORVO_SIGN_PKCS12} ${ORVO_PACKAGE_DIR}/${program}.exe)
    endif()
endforeach()
set(orvo_nsis_signing)
if(ORVO_SIGN_PKCS12)
    set(orvo_nsis_signing -DSIGN_SCRIPT=${orvo_sign_script} -DSIGN_PKCS12=${ORVO_SIGN_PKCS12})
endif()

add_custom_target(windows_installer ALL
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ORVO_PACKAGE_DIR}
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${ORVO_PACKAGE_DIR}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVO_SYMBOLS_DIR}
    ${orvo_package_steps}
    COMMAND ${orvo_sign_env} ${ORVO_MAKENSIS} -V2 -INPUTCHARSET UTF8
        -DVERSION=${PROJECT_VERSION} -DBUILD_NUMBER=${ORVO_BUILD_NUMBER}
        -DPACKAGE_DIR=${ORVO_PACKAGE_DIR} -DOUTFILE=${ORVO_INSTALLER}
        -DICON=${PROJECT_SOURCE_DIR}/assets/images/orvo_tray_icon.ico
        ${orvo_nsis_signing}
        ${PROJECT_SOURCE_DIR}/packaging/windows/orvo-server.nsi
    DEPENDS orvo-server orvo-terminal
    BYPRODUCTS ${ORVO_INSTALLER}
    COMMENT "Packaging build-windows/package (symbols in build-windows/symbols) and the installer orvo-server-setup.exe"
    VERBATIM)
