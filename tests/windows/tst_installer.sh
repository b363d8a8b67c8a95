#!/usr/bin/env bash
# The installer under Wine, as a store PC meets it: a signed silent install under Program Files
# (shortcut, Apps & features entry, firewall rule, start at sign-in, crash-dump settings, the
# Event Log source), the installed console started with nothing but Wine's own settings,
# upgrades over a running console and a running headless relay (each ends, its files are
# replaced, it starts again, the relay with every argument it had), the optional simulator, and
# an uninstall while both run that leaves nothing but the
# operator's settings, log and crash dumps, and the installation's folder in ProgramData with the
# list of approved terminals, which only an uninstall with /REMOVESETTINGS removes.
# Runs in a Wine prefix of its own, made anew. Wine's netsh accepts the firewall commands and
# does nothing (every "advfirewall" command, and even "netsh bogus", exits 0 without output);
# Wine's icacls is a dummy too (WINEDEBUG=fixme+all shows "This is dummy icacls, not performing
# ACL manipulations") and exits 0. A stand-in that records its command line replaces both in
# this prefix, into one record (each line starts with the program's own path).
# Usage: tst_installer.sh PACKAGE_DIR NSIS_SCRIPT SIGN_SCRIPT NETSH_STAND_IN FILE_HOLDER VERSION
set -uo pipefail
package=$1 nsis_script=$2 sign_script=$3 netsh_stand_in=$4 file_holder=$5 version=$6
passes=0 failures=0
check() {
    if eval "$2"; then
        echo "PASS: $1"
        passes=$((passes + 1))
    else
        echo "FAIL: $1"
        failures=$((failures + 1))
    fi
}
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml=d;netsh.exe,icacls.exe=n"
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM QT_ASSUME_STDERR_HAS_CONSOLE
cleanup() {
    wineserver -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Only the program's own folder and Wine's: a clean environment for everything started here.
clean_wine() {
    env -i HOME="$HOME" USER="${USER:-root}" LANG=C.UTF-8 PATH=/usr/bin:/bin DISPLAY="${DISPLAY:-}" \
        XAUTHORITY="${XAUTHORITY:-}" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all \
        WINEDLLOVERRIDES="$WINEDLLOVERRIDES" ORVO_NETSH_RECORD="$stand_in_record" wine "$@"
}
is_signed() { osslsigncode verify -CAfile "$work/cert.pem" "$1" >/dev/null 2>&1; }
running_programs() { clean_wine winedbg --command "info proc" 2>/dev/null | grep -c "'orvo-server.exe'"; }
wait_until() {
    local tenths=$1
    shift
    for _ in $(seq 1 "$tenths"); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}

echo "== a signed installer made with a throw-away certificate"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
    -subj "/CN=orvo installer test" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
printf 'test password\n' >"$work/password"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.pfx" \
    -passout "file:$work/password"
export ORVO_SIGN_PASSWORD_FILE=$work/password
cp -r "$package" "$work/package"
bash "$sign_script" "$work/cert.pfx" "$work/package/orvo-server.exe" "$work/package/orvo-terminal.exe"
installer=$work/orvo-server-setup.exe
makensis -V1 -INPUTCHARSET UTF8 -DVERSION="$version" -DBUILD_NUMBER=1 \
    -DPACKAGE_DIR="$work/package" -DOUTFILE="$installer" -DICON="$(dirname "$nsis_script")/../../assets/images/orvo_tray_icon.ico" \
    -DSIGN_SCRIPT="$sign_script" -DSIGN_PKCS12="$work/cert.pfx" "$nsis_script" >"$work/makensis.log" 2>&1 ||
    cat "$work/makensis.log"
check "the installer is signed" 'is_signed "$installer"'
check "the signing log holds no password" '! grep -rq "test password" "$work/makensis.log"'

echo "== Wine prefix"
stand_in_calls=$work/stand-in-calls.txt
stand_in_record="Z:${stand_in_calls//\//\\}"
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver -w
drive_c=$WINEPREFIX/drive_c
cp "$netsh_stand_in" "$drive_c/windows/system32/netsh.exe"
cp "$netsh_stand_in" "$drive_c/windows/system32/icacls.exe"
# One server for the whole test: a new one would run the start-at-sign-in value by itself.
wineserver -p
install_dir="$drive_c/Program Files/Orvo Server"
program='C:\Program Files\Orvo Server\orvo-server.exe'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\orvo-server'
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
dumps_key='HKLM\SOFTWARE\Microsoft\Windows\Windows Error Reporting\LocalDumps\orvo-server.exe'
events_key='HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\orvo-server'
settings_key='HKCU\Software\orvo\orvo-server'
log_file=$(echo "$drive_c"/users/*/AppData/Local)/orvo/orvo-server/logs/orvo-server.log
console_starts() { grep -c "콘솔 시작" "$log_file" 2>/dev/null || true; }
reg_has() { clean_wine reg query "$1" /v "$2" 2>/dev/null | grep -q "$3"; }
# The uninstaller copies itself away (Un.exe) and returns at once; the copy removes the program
# folder before the settings: wait until the copy has ended.
uninstall() {
    clean_wine "$install_dir/uninstall.exe" /S "$@"
    wait_until 600 '! clean_wine winedbg --command "info proc" 2>/dev/null | grep -qF "Un.exe"'
}
data_dir=$drive_c/ProgramData/orvo/orvo-server
list=$data_dir/known_devices.txt
printf '# 매장 단말\nmain_pos\tPOS-1\t2026-12-01 09:00:00\t카운터\norder_tab TAB-1\n' >"$work/known_devices.txt"
same_list() { cmp -s "$work/known_devices.txt" "$list"; }
grants() { grep -cF 'icacls.exe" "C:\ProgramData\orvo\orvo-server" /grant *S-1-5-32-545:(OI)(CI)M' "$stand_in_calls"; }

clean_wine reg add "$settings_key" /v device_id /d W0000installertest000 /f >/dev/null 2>&1

echo "== install"
clean_wine "$installer" /S >/dev/null 2>&1
status=$?
check "the install ends with exit code 0" '[[ $status -eq 0 ]]'
check "installed under Program Files" '[[ -f "$install_dir/orvo-server.exe" && -f "$install_dir/platforms/qwindows.dll" ]]'
check "Start-menu shortcut" '[[ -n $(find "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" -name "*.lnk" 2>/dev/null) ]]'
check "listed in Apps & features" 'reg_has "$uninstall_key" DisplayVersion "[0-9]\.[0-9]"'
check "starts at sign-in for every user" 'reg_has "$run_key" orvo-server "Orvo Server.orvo-server.exe"'
check "crash dumps kept in local app data" 'reg_has "$dumps_key" DumpFolder "%LOCALAPPDATA%.orvo.orvo-server.crashdumps" && reg_has "$dumps_key" DumpCount 0xa && reg_has "$dumps_key" DumpType 0x1'
check "the Event Log source orvo-server, its messages in the installed program" \
    'reg_has "$events_key" EventMessageFile "Orvo Server.orvo-server.exe" && reg_has "$events_key" TypesSupported 0x7'
check "firewall: inbound TCP 62345 for the program from the local subnet" \
    'grep "add rule" "$stand_in_calls" | grep "dir=in action=allow" | grep "Orvo Server.orvo-server.exe" | grep "protocol=TCP localport=62345 remoteip=localsubnet" | grep -q "profile=any"'
check "the simulator is not installed by default" '[[ ! -e "$install_dir/orvo-terminal.exe" ]]'
check "the installed program and uninstaller are signed" 'is_signed "$install_dir/orvo-server.exe" && is_signed "$install_dir/uninstall.exe"'
check "the installed program is stripped, its symbols are not shipped" \
    '! x86_64-w64-mingw32-objdump -h "$install_dir/orvo-server.exe" | grep -q debug_info && [[ -z $(find "$install_dir" -name "*.debug") ]]'
# Wine keeps no ACLs on files (a program in the prefix has the Unix user's rights everywhere):
# the grant is shown by the command the installer ran, "writable" only by a program of the
# prefix making and replacing a file there as the console does; the ACL itself needs a Windows.
check "the installation's folder in ProgramData, modifiable by the local Users and what they make in it" \
    '[[ -d $data_dir && $(grants) -eq 1 ]]'
check "a program of the signed-in user writes and replaces a file there" \
    'clean_wine cmd /c "echo x> C:\\ProgramData\\orvo\\orvo-server\\probe.new && move /y C:\\ProgramData\\orvo\\orvo-server\\probe.new C:\\ProgramData\\orvo\\orvo-server\\probe.txt && del C:\\ProgramData\\orvo\\orvo-server\\probe.txt" >/dev/null 2>&1 && [[ -z $(ls -A "$data_dir") ]]'
cp "$work/known_devices.txt" "$list"

echo "== a copy that does not end: the silent upgrade gives up and replaces nothing"
touch -d 2001-01-01 "$install_dir/orvo-server.exe"
clean_wine "$file_holder" "$program" >/dev/null 2>&1 &
holder=$!
sleep 2
clean_wine "$installer" /S >/dev/null 2>&1
status=$?
clean_wine taskkill /F /IM file_holder.exe >/dev/null 2>&1
wait $holder 2>/dev/null
check "the upgrade ends with exit code 2" '[[ $status -eq 2 ]]'
check "the program file was left as it was" '[[ $(stat -c %Y "$install_dir/orvo-server.exe") -lt $(date -d 2001-01-02 +%s) ]]'

echo "== a new session starts the console (Wine's wineboot runs the sign-in values)"
wineserver -k
wineserver -p
clean_wine wineboot >/dev/null 2>&1
check "the console started at sign-in" 'wait_until 600 "[[ \$(console_starts) -ge 1 ]]" && [[ $(running_programs) -eq 1 ]]'
clean_wine taskkill /IM orvo-server.exe >/dev/null 2>&1
wait_until 100 '[[ $(running_programs) -eq 0 ]]'

echo "== the installed console, with nothing from the build"
starts=$(console_starts)
clean_wine "$program" >/dev/null 2>&1 &
console=$!
wait_until 600 '[[ $(console_starts) -gt $starts ]]'
check "the console starts with the Windows platform, TLS and ICO images from its folder, on the sign-in screen" \
    'grep "콘솔 시작" "$log_file" | tail -n 1 | grep "화면 플랫폼 windows" | grep "TLS 사용 가능 (schannel)" | grep "ICO 이미지 사용 가능" | grep -q "첫 화면 /login"'
check "its window is on the screen" 'xwininfo -root -tree 2>/dev/null | grep -q "\"오르보\""'

echo "== upgrade over the running console, without start at sign-in, with the simulator"
touch -d 2001-01-01 "$install_dir/orvo-server.exe"
starts=$(console_starts)
clean_wine "$installer" /S /NOAUTOSTART /SIMULATOR >/dev/null 2>&1
status=$?
check "the upgrade ends with exit code 0" '[[ $status -eq 0 ]]'
wait_until 100 '! kill -0 $console 2>/dev/null'
check "the running console ended, with exit code 0" '! kill -0 $console 2>/dev/null && wait $console'
check "its program file was replaced" '[[ $(stat -c %Y "$install_dir/orvo-server.exe") -gt $(date -d 2001-01-02 +%s) ]]'
check "the console started again" 'wait_until 600 "[[ \$(console_starts) -gt $starts ]]" && [[ $(running_programs) -eq 1 ]]'
check "no start at sign-in with /NOAUTOSTART" '! reg_has "$run_key" orvo-server orvo'
check "the simulator with /SIMULATOR, signed" 'is_signed "$install_dir/orvo-terminal.exe"'
check "the list of approved terminals is kept as it was, the folder granted again" 'same_list && [[ $(grants) -eq 2 ]]'

# The relay runs with a list of approved terminals and a log file, in folders with spaces and
# Korean in their names; the log file is named relative to the folder it was started in, and an
# account address holds a quote with an option after it that must stay inside the address.
echo "== upgrade over a running headless relay with its list and log file (and the console)"
port=$((20000 + RANDOM % 20000))
terminal='C:\Program Files\Orvo Server\orvo-terminal.exe'
asks_as() {
    [[ $(clean_wine "$terminal" --port "$port" --product order_tab --device "$1" --wait 2 \
        send '{"cmd":"get_main_pos"}' 2>/dev/null) == *ack_get_main_pos* ]]
}
answers() { asks_as TAB-1; }
mkdir -p "$drive_c/매장 설정" "$drive_c/매장 로그"
cp "$work/known_devices.txt" "$drive_c/매장 설정/known devices.txt"
relay_log="$drive_c/매장 로그/relay 로그.log"
list_lines() { grep -cF '등록된 장치만 허용: 승인된 장치 2개 (C:\매장 설정\known devices.txt)' "$relay_log" 2>/dev/null; }
refusals() { grep -cF '승인되지 않은 장치의 등록 거부' "$relay_log" 2>/dev/null; }
(cd "$drive_c/매장 로그" && clean_wine "$program" --headless --port "$port" \
    --known-devices 'C:\매장 설정\known devices.txt' --log-file 'relay 로그.log' \
    --account-url 'http://accounts.example/" --port 1' >/dev/null 2>&1) &
relay=$!
check "the installed relay answers a listed terminal and refuses another, and writes its log file" \
    'wait_until 300 answers && ! asks_as TAB-9 && [[ $(list_lines) -eq 1 ]]'
refused=$(refusals)
touch -d 2001-01-01 "$install_dir/orvo-server.exe"
starts=$(console_starts)
clean_wine "$installer" /S /SIMULATOR >/dev/null 2>&1
status=$?
check "the upgrade ends with exit code 0" '[[ $status -eq 0 ]]'
wait_until 100 '! kill -0 $relay 2>/dev/null'
check "the running relay ended, with exit code 0" '! kill -0 $relay 2>/dev/null && wait $relay'
check "its program file was replaced" '[[ $(stat -c %Y "$install_dir/orvo-server.exe") -gt $(date -d 2001-01-02 +%s) ]]'
check "the relay started again on its port" 'wait_until 300 answers'
check "with its list, from its path: a terminal not on it is still refused" \
    '[[ $(list_lines) -eq 2 ]] && ! asks_as TAB-9'
check "with its log file, named relative to the folder it was first started in" \
    'wait_until 100 "[[ \$(refusals) -gt $refused ]]"'
check "the console started again" 'wait_until 600 "[[ \$(console_starts) -gt $starts ]]" && [[ $(running_programs) -eq 2 ]]'
check "start at sign-in is back by default" 'reg_has "$run_key" orvo-server orvo'

echo "== uninstall while the console and the relay run"
uninstall
check "uninstalled: program folder removed" '[[ ! -e "$install_dir" ]]'
check "uninstalled: nothing of the program runs" '[[ $(running_programs) -eq 0 ]]'
check "uninstalled: no longer listed" '! clean_wine reg query "$uninstall_key" >/dev/null 2>&1'
check "uninstalled: no start at sign-in, no crash-dump settings" \
    '! reg_has "$run_key" orvo-server orvo && ! clean_wine reg query "$dumps_key" >/dev/null 2>&1'
check "uninstalled: no Event Log source" '! clean_wine reg query "$events_key" >/dev/null 2>&1'
check "uninstalled: firewall rule removed" \
    '[[ $(tail -n 1 "$stand_in_calls") == *"advfirewall firewall delete rule name=\"orvo-server relay (TCP 62345)\""* ]]'
check "the operator's settings and log stay" \
    'reg_has "$settings_key" device_id W0000installertest000 && [[ -f "$log_file" ]]'
check "the list of approved terminals stays" 'same_list'

echo "== reinstall, then uninstall with /REMOVESETTINGS"
clean_wine "$installer" /S >/dev/null 2>&1
status=$?
check "the reinstall ends with exit code 0 and finds the list as it was" '[[ $status -eq 0 ]] && same_list'
uninstall /REMOVESETTINGS
check "uninstalled with /REMOVESETTINGS: the installation's folder and its list removed" \
    '[[ ! -e "$install_dir" && ! -e "$drive_c/ProgramData/orvo" ]]'

# Every user may make folders in ProgramData. Wine shows a symbolic link of the Unix file system
# as a reparse point (attributes 0x410), as Windows shows a junction.
echo "== a link planted at ProgramData\\orvo"
mkdir -p "$drive_c/planted/orvo-server"
touch "$drive_c/planted/orvo-server/kept"
ln -s ../planted "$drive_c/ProgramData/orvo"
granted=$(grants)
clean_wine "$installer" /S >/dev/null 2>&1
status=$?
check "the install ends with exit code 0 and grants nothing through the link" '[[ $status -eq 0 && $(grants) -eq $granted ]]'
uninstall /REMOVESETTINGS
check "the uninstall with /REMOVESETTINGS removes nothing through the link" \
    '[[ ! -e "$install_dir" && -e "$drive_c/planted/orvo-server/kept" ]]'

echo "$passes passed, $failures failed"
exit $((failures > 0))
