#!/usr/bin/env bash
# The installer under Wine: a silent install under Program Files with its Start-menu shortcut
# and Apps & features entry, the installed program serving a terminal, then a silent uninstall
# that removes the program and leaves the operator's settings alone.
# Runs in the Wine prefix of $WINEPREFIX, with nothing but Wine's own settings: the installed
# program must find everything it needs in its folder.
# Usage: installer_test.sh INSTALLER TERMINAL_EXE
set -uo pipefail
installer=$1 terminal=$2
wine_run=wine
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
drive_c=$WINEPREFIX/drive_c
install_dir="$drive_c/Program Files/Orvo Server"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\orvo-server'
settings_key='HKCU\Software\orvo\orvo-server'

"$wine_run" reg add "$settings_key" /v device_id /d W0000installertest000 /f >/dev/null 2>&1
"$wine_run" "$installer" /S
check "installed under Program Files" '[[ -f "$install_dir/orvo-server.exe" && -f "$install_dir/platforms/qwindows.dll" ]]'
check "Start-menu shortcut" '[[ -n $(find "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" -name "*.lnk" 2>/dev/null) ]]'
check "listed in Apps & features" '"$wine_run" reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | grep -q "[0-9]\.[0-9]"'

port=$((20000 + RANDOM % 20000))
"$wine_run" "C:\\Program Files\\Orvo Server\\orvo-server.exe" --headless --port "$port" 2>/dev/null &
server=$!
answer=""
for _ in $(seq 1 50); do
    answer=$("$wine_run" "$terminal" --port "$port" --product order_tab --device TAB-1 --wait 2 \
        send '{"cmd":"get_main_pos"}' 2>/dev/null)
    [[ $answer == *ack_get_main_pos* ]] && break
    sleep 0.5
done
check "the installed program answers a terminal" '[[ $answer == *ack_get_main_pos* ]]'
"$wine_run" taskkill /IM orvo-server.exe >/dev/null 2>&1
wait "$server"
server_status=$?
check "the installed program ends with exit code 0 on taskkill" '[[ $server_status -eq 0 ]]'

"$wine_run" "C:\\Program Files\\Orvo Server\\uninstall.exe" /S
# The uninstaller copies itself away and returns at once: wait for it to finish.
for _ in $(seq 1 40); do [[ -e "$install_dir" ]] || break; sleep 0.5; done
check "uninstalled: program folder removed" '[[ ! -e "$install_dir" ]]'
check "uninstalled: no longer listed" '! "$wine_run" reg query "$uninstall_key" >/dev/null 2>&1'
check "the operator's settings stay" '"$wine_run" reg query "$settings_key" /v device_id 2>/dev/null | grep -q W0000installertest000'

echo "$passes passed, $failures failed"
exit $(( failures > 0 ))
