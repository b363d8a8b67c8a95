; Installer of the Windows program: per machine under Program Files, a Start-menu shortcut and
; an uninstaller listed in Apps & features. For a store PC left alone for years it also opens the
; relay's port in the firewall for the local subnet, starts the program at every sign-in, keeps
; crash dumps, and stops a running copy before it replaces or removes files (and starts it
; again after an upgrade: a headless relay with the arguments and the rights it had). The operator's settings (per-user preferences and the application
; support folder) are not touched by installing or uninstalling. The installation's own folder
; under ProgramData, which holds the list of approved terminals, is made writable for every local
; user; installing never replaces what is in it, and uninstalling removes it only when asked to.
;
; makensis -DVERSION=1.0.0 -DBUILD_NUMBER=1 -DPACKAGE_DIR=... -DOUTFILE=... -DICON=...
;          [-DSIGN_SCRIPT=.../sign-windows.sh -DSIGN_PKCS12=...pfx] orvo-server.nsi
;
; Silent installs: setup.exe /S [/NOAUTOSTART] [/SIMULATOR] [/D=folder]
;   /NOAUTOSTART  do not start the program at sign-in (the value is removed on an upgrade)
;   /SIMULATOR    also install the terminal simulator orvo-terminal.exe
; Exit code 2 when a running copy could not be stopped (nothing was replaced).
;
; Silent uninstalls: uninstall.exe /S [/REMOVESETTINGS]
;   /REMOVESETTINGS  also remove the installation's settings folder under ProgramData with the
;                    list of approved terminals (without it the folder stays for a reinstall)
; A 64-bit installer, like the program it installs.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "x64.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"

!define PRODUCT_NAME "오르보 로컬 주문 서버"
!define PROGRAM_FILE "orvo-server.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\orvo-server"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "orvo-server"
!define DUMPS_KEY "SOFTWARE\Microsoft\Windows\Windows Error Reporting\LocalDumps\${PROGRAM_FILE}"
!define FIREWALL_RULE "orvo-server relay (TCP 62345)"
; The program's own source in the Event Log's Application log.
!define EVENT_SOURCE_KEY "SYSTEM\CurrentControlSet\Services\EventLog\Application\orvo-server"
!define RELAY_PORT 62345
; The running program's hidden window that ends it, without the exit question, on WM_CLOSE,
; and answers WM_APP + 1 with its port, plus 0x10000 when it runs headless. A headless relay's
; window is titled with its arguments, quoted for a command line by the program itself.
!define STOP_WINDOW_CLASS "OrvoServerStopRequests"
!define RUNNING_AS_QUERY 0x8001
; What the installer needs of a stopped relay's process to start the next one with its rights:
; PROCESS_QUERY_LIMITED_INFORMATION, and TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_QUERY as
; CreateProcessWithTokenW wants them.
!define PROCESS_QUERY_LIMITED 0x1000
!define TOKEN_TO_START_WITH 0xB
; STARTUPINFOW and PROCESS_INFORMATION of a 64-bit process.
!define STARTUPINFO_SIZE 104
!define PROCESS_INFORMATION_SIZE 24
; How long a running copy gets to end (tenths of a second).
!define STOP_WAIT_TENTHS 300
; The installation's settings, shared by every user of the PC: the list of approved terminals
; the console writes (the program's own name for it: known_devices_location_win.cpp).
!define DATA_PARENT "$COMMONPROGRAMDATA\orvo"
!define DATA_DIR "${DATA_PARENT}\orvo-server"
; The local Users group, named by its SID so that the grant works on every language of Windows.
!define USERS_SID "*S-1-5-32-545"

!ifdef SIGN_SCRIPT
; The password is read by the signing script from its environment or a file, never from here.
!finalize 'bash "${SIGN_SCRIPT}" "${SIGN_PKCS12}" "%1"' = 0
!uninstfinalize 'bash "${SIGN_SCRIPT}" "${SIGN_PKCS12}" "%1"' = 0
!endif

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Orvo Server"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1042 "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=1042 "ProductVersion" "${VERSION}+${BUILD_NUMBER}"
VIAddVersionKey /LANG=1042 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1042 "FileDescription" "${PRODUCT_NAME} 설치 프로그램"

; What was running before the files were replaced, to be started again afterwards.
Var RestartConsole
; The headless relay's command line, and its process's access token (0 when none is to start).
Var RestartHeadlessCommand
Var RestartHeadlessToken

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Korean"

; Asks every running copy in this session (console or headless relay) to end and waits until
; the program file is free. Aborts with exit code 2 when it is not, after the operator's
; "Cancel" (silent installs cancel at once): replacing only some files would leave a mix.
!macro STOP_RUNNING_COPIES un
Function ${un}StopRunningCopies
    StrCpy $RestartConsole 0
    StrCpy $RestartHeadlessToken 0
    retry:
    StrCpy $R6 0
    StrCpy $R2 0
    ${Do}
        FindWindow $R0 "${STOP_WINDOW_CLASS}"
        ${If} $R0 <> 0
            ; Asked once per copy: its window stays until it has closed its connections.
            ${If} $R0 <> $R6
                StrCpy $R6 $R0
                SendMessage $R0 ${RUNNING_AS_QUERY} 0 0 $R1 /TIMEOUT=2000
                IntOp $R3 $R1 & 0x10000
                IntOp $R4 $R1 & 0xFFFF
                ${If} $R3 <> 0
                    !if "${un}" == ""
                        Call RememberHeadlessRelay
                    !endif
                ${ElseIf} $R4 <> 0
                    StrCpy $RestartConsole 1
                ${EndIf}
                DetailPrint "실행 중인 프로그램을 종료합니다"
                SendMessage $R0 ${WM_CLOSE} 0 0 /TIMEOUT=2000
            ${EndIf}
        ${Else}
            ; The window goes before the process does: wait until the file can be written.
            ${IfNot} ${FileExists} "$INSTDIR\${PROGRAM_FILE}"
                ${Break}
            ${EndIf}
            ClearErrors
            FileOpen $R5 "$INSTDIR\${PROGRAM_FILE}" a
            ${IfNot} ${Errors}
                FileClose $R5
                ${Break}
            ${EndIf}
        ${EndIf}
        ${If} $R2 >= ${STOP_WAIT_TENTHS}
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "실행 중인 ${PRODUCT_NAME}가 종료되지 않았습니다.$\r$\n프로그램을 종료한 뒤 다시 시도를 누르십시오." /SD IDCANCEL IDRETRY retry
            SetErrorLevel 2
            Abort "실행 중인 프로그램이 종료되지 않아 중단했습니다"
        ${EndIf}
        Sleep 100
        IntOp $R2 $R2 + 1
    ${Loop}
FunctionEnd
!macroend

; For the headless relay whose window is $R0: the command line that starts it again, and its
; process's access token, so that it comes back as the user who ran it and not with this
; installer's administrator rights (its arguments name files it writes). Nothing is remembered,
; and it is not started again, when its token cannot be had or its title does not fit one of
; the installer's strings with the program's path in front: a cut command line could name other
; files.
Function RememberHeadlessRelay
    ${If} $RestartHeadlessToken <> 0
        System::Call 'kernel32::CloseHandle(p $RestartHeadlessToken)'
        StrCpy $RestartHeadlessToken 0
    ${EndIf}
    StrCpy $1 '"$INSTDIR\${PROGRAM_FILE}" '
    StrLen $2 $1
    IntOp $3 ${NSIS_MAX_STRLEN} - $2
    ; The title goes to a register and is read from there: it never becomes part of a call's text.
    System::Call 'user32::GetWindowTextW(p $R0, w .r4, i r3) i .r5'
    IntOp $3 $3 - 1
    ${If} $5 >= $3
        DetailPrint "헤드리스 릴레이의 인수가 너무 길어 다시 시작하지 않습니다"
        Return
    ${EndIf}
    ; Without its arguments the program would start as the console.
    ${If} $5 = 0
        DetailPrint "헤드리스 릴레이의 인수를 읽지 못해 다시 시작하지 않습니다"
        Return
    ${EndIf}
    System::Call 'user32::GetWindowThreadProcessId(p $R0, *i .r6) i'
    System::Call 'kernel32::OpenProcess(i ${PROCESS_QUERY_LIMITED}, i 0, i r6) p .r7'
    StrCpy $8 0
    ${If} $7 <> 0
        System::Call 'advapi32::OpenProcessToken(p r7, i ${TOKEN_TO_START_WITH}, *p .r8) i'
        System::Call 'kernel32::CloseHandle(p r7)'
    ${EndIf}
    ${If} $8 = 0
        DetailPrint "헤드리스 릴레이의 사용자를 알 수 없어 다시 시작하지 않습니다"
        Return
    ${EndIf}
    StrCpy $RestartHeadlessCommand "$1$4"
    StrCpy $RestartHeadlessToken $8
FunctionEnd

!insertmacro STOP_RUNNING_COPIES ""
!insertmacro STOP_RUNNING_COPIES "un."

; Starts the remembered headless relay with its process's token: as the same user, with the same
; rights, in the user's own environment.
Function StartHeadlessRelay
    System::Alloc ${STARTUPINFO_SIZE}
    Pop $1
    System::Call '*$1(i ${STARTUPINFO_SIZE})'
    System::Alloc ${PROCESS_INFORMATION_SIZE}
    Pop $2
    StrCpy $3 "$INSTDIR\${PROGRAM_FILE}"
    StrCpy $4 $RestartHeadlessCommand
    StrCpy $5 $INSTDIR
    System::Call 'advapi32::CreateProcessWithTokenW(p $RestartHeadlessToken, i 0, w r3, w r4, i 0, p 0, w r5, p r1, p r2) i .r6 ?e'
    Pop $7
    ${If} $6 = 0
        DetailPrint "헤드리스 릴레이를 다시 시작하지 못했습니다 (오류 $7)"
    ${Else}
        System::Call '*$2(p .r8, p .r9)'
        System::Call 'kernel32::CloseHandle(p r8)'
        System::Call 'kernel32::CloseHandle(p r9)'
    ${EndIf}
    System::Free $1
    System::Free $2
    System::Call 'kernel32::CloseHandle(p $RestartHeadlessToken)'
    StrCpy $RestartHeadlessToken 0
FunctionEnd

; Runs netsh from the system folder and says so when it fails; a missing rule does not stop the
; install (the firewall service may be off, or another product manages the firewall).
!macro NETSH un
Function ${un}Netsh
    Pop $R0
    nsExec::ExecToLog '"$SYSDIR\netsh.exe" $R0'
    Pop $R1
    ${If} $R1 != 0
        DetailPrint "netsh 실패 ($R1): $R0"
    ${EndIf}
FunctionEnd
!macroend
!insertmacro NETSH ""
!insertmacro NETSH "un."

; var := FILE_ATTRIBUTE_REPARSE_POINT of path, 0 for a path that does not exist.
!macro REPARSE_BIT path var
    System::Call 'kernel32::GetFileAttributesW(w "${path}") i .s'
    Pop ${var}
    ${If} ${var} = -1
        StrCpy ${var} 0
    ${EndIf}
    IntOp ${var} ${var} & 0x400
!macroend

; Pushes 1 when neither the data folder nor its parent is a link (junction or symbolic link),
; else 0. Every user may make folders in ProgramData, so one could plant a link there before an
; install: an administrator's grant or removal through it would reach whatever it points to.
!macro DATA_DIR_HAS_NO_LINK un
Function ${un}DataDirHasNoLink
    !insertmacro REPARSE_BIT "${DATA_PARENT}" $R1
    !insertmacro REPARSE_BIT "${DATA_DIR}" $R2
    ${If} $R1 = 0
    ${AndIf} $R2 = 0
        Push 1
    ${Else}
        Push 0
    ${EndIf}
FunctionEnd
!macroend
!insertmacro DATA_DIR_HAS_NO_LINK ""
!insertmacro DATA_DIR_HAS_NO_LINK "un."

Section "-Stop" SecStop
    Call StopRunningCopies
SectionEnd

Section "프로그램" SecProgram
    SectionIn RO
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    ; The optional parts are laid down again by their own sections when chosen.
    Delete "$INSTDIR\orvo-terminal.exe"
    DeleteRegValue HKLM "${RUN_KEY}" "${RUN_VALUE}"
    File /r /x orvo-terminal.exe "${PACKAGE_DIR}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "$SMPROGRAMS\${PRODUCT_NAME}.lnk" "$INSTDIR\${PROGRAM_FILE}" "" "$INSTDIR\${PROGRAM_FILE}" 0

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_FILE},0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "orvo"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

    ; Terminals reach the relay from the store's own network, on every network profile (store
    ; networks are often classed "Public"); a rule of an earlier install is replaced (on a first
    ; install there is none, and netsh says so with a failure that means nothing here).
    nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="${FIREWALL_RULE}"'
    Pop $R1
    Push 'advfirewall firewall add rule name="${FIREWALL_RULE}" dir=in action=allow program="$INSTDIR\${PROGRAM_FILE}" protocol=TCP localport=${RELAY_PORT} remoteip=localsubnet profile=any enable=yes'
    Call Netsh

    ; A crash leaves a small dump beside the operator's log, read with the release's symbols.
    WriteRegExpandStr HKLM "${DUMPS_KEY}" "DumpFolder" "%LOCALAPPDATA%\orvo\orvo-server\crashdumps"
    WriteRegDWORD HKLM "${DUMPS_KEY}" "DumpCount" 10
    WriteRegDWORD HKLM "${DUMPS_KEY}" "DumpType" 1

    ; The events a technician acts on, in Event Viewer (Windows Logs > Application, source
    ; orvo-server): their texts come from the program file's message table.
    WriteRegExpandStr HKLM "${EVENT_SOURCE_KEY}" "EventMessageFile" "$INSTDIR\${PROGRAM_FILE}"
    WriteRegDWORD HKLM "${EVENT_SOURCE_KEY}" "TypesSupported" 7

    ; The console, run by whichever store user is signed in, approves terminals into the list in
    ; this folder: the local Users may modify what is in it. The list itself is the store's, so
    ; it is never written here and survives every upgrade.
    Call DataDirHasNoLink
    Pop $R0
    ${If} $R0 = 1
        CreateDirectory "${DATA_DIR}"
        nsExec::ExecToLog '"$SYSDIR\icacls.exe" "${DATA_DIR}" /grant ${USERS_SID}:(OI)(CI)M'
        Pop $R1
        ${If} $R1 != 0
            DetailPrint "icacls 실패 ($R1): ${DATA_DIR}"
        ${EndIf}
    ${Else}
        DetailPrint "링크라서 권한을 주지 않음: ${DATA_DIR}"
    ${EndIf}
SectionEnd

Section "로그인할 때 시작" SecAutostart
    WriteRegStr HKLM "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\${PROGRAM_FILE}"'
SectionEnd

; It can send "restart_app" to any terminal: not for every store PC.
Section /o "터미널 시뮬레이터" SecSimulator
    SetOutPath "$INSTDIR"
    File "${PACKAGE_DIR}\orvo-terminal.exe"
SectionEnd

; What the upgrade stopped starts again, neither with this installer's administrator rights. The
; console goes through the desktop's shell, so that it runs as the signed-in operator; the
; headless relay with the access token of the one that was stopped.
Section "-Restart" SecRestart
    ${If} $RestartConsole = 1
        Exec '"$WINDIR\explorer.exe" "$INSTDIR\${PROGRAM_FILE}"'
    ${EndIf}
    ${If} $RestartHeadlessToken <> 0
        Call StartHeadlessRelay
    ${EndIf}
SectionEnd

; Only what the installer put there is removed; a folder the operator added files to stays, and
; so do the operator's log and crash dumps. Hidden ("-"), so that the components page offers
; only the choice below.
Section "-un.Program"
    SetShellVarContext all
    Call un.StopRunningCopies
    DeleteRegValue HKLM "${RUN_KEY}" "${RUN_VALUE}"
    DeleteRegKey HKLM "${DUMPS_KEY}"
    DeleteRegKey HKLM "${EVENT_SOURCE_KEY}"
    Push 'advfirewall firewall delete rule name="${FIREWALL_RULE}"'
    Call un.Netsh
    Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
    Delete "$INSTDIR\orvo-server.exe"
    Delete "$INSTDIR\orvo-terminal.exe"
    Delete "$INSTDIR\*.dll"
    RMDir /r "$INSTDIR\platforms"
    RMDir /r "$INSTDIR\styles"
    RMDir /r "$INSTDIR\imageformats"
    RMDir /r "$INSTDIR\tls"
    RMDir /r "$INSTDIR\assets"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

; After the program has stopped, so that no console writes the list again. Unticked: the list of
; approved terminals is the store's work and a reinstall should find it.
Section /o "un.설정과 승인된 장치 목록도 삭제" SecRemoveSettings
    SetShellVarContext all
    Call un.DataDirHasNoLink
    Pop $R0
    ${If} $R0 = 1
        RMDir /r "${DATA_DIR}"
        RMDir "${DATA_PARENT}"
    ${Else}
        DetailPrint "링크라서 지우지 않음: ${DATA_DIR}"
    ${EndIf}
SectionEnd

; After the uninstaller's sections: it selects them by their numbers.
Function un.onInit
    SetRegView 64
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/REMOVESETTINGS" $R1
    ${IfNot} ${Errors}
        SectionSetFlags ${SecRemoveSettings} ${SF_SELECTED}
    ${EndIf}
FunctionEnd

; After the sections: it selects them by their numbers.
Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "64비트 Windows가 필요합니다." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/NOAUTOSTART" $R1
    ${IfNot} ${Errors}
        SectionSetFlags ${SecAutostart} 0
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/SIMULATOR" $R1
    ${IfNot} ${Errors}
        SectionSetFlags ${SecSimulator} ${SF_SELECTED}
    ${EndIf}
FunctionEnd
