#!/usr/bin/env bash
# The console's window in Wine's virtual desktop, which draws the Windows frame itself and, for
# the desktop named "shell", a task bar that the work area leaves out: on a 1024 x 768 screen
# at 100 % and on a 1920 x 1080 screen at 150 % (the system DPI, LogPixels 144, which Qt turns
# into its scale factor as on Windows), each on an X display of that size. The Wine prefix is
# the test's own, since the desktop and the DPI hold for every program in a prefix.
# Usage: tst_window_fit.sh WINE_RUN TEST_EXE
set -uo pipefail
wine_run=$1 test_exe=$2
work=$(mktemp -d /tmp/orvo-window-fit.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml=d"
cleanup() {
    wineserver -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

xvfb-run -a wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d shell /f >/dev/null 2>&1
wineserver -w

failures=0
# run_on SIZE LOGPIXELS EXPECTED_SCREEN
run_on() {
    local size=$1 dpi=$2 expected=$3 result=$work/result-$1-$2.txt
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v shell /d "$size" /f >/dev/null 2>&1
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    # The desktop and the DPI are read when the desktop starts.
    wineserver -k 2>/dev/null
    wineserver -w
    local status=0
    QT_QPA_PLATFORM=windows ORVO_EXPECTED_SCREEN=$expected \
        xvfb-run -a -s "-screen 0 ${size}x24" "$wine_run" "$test_exe" \
        -o "Z:${result//\//\\},txt" || status=$?
    echo "== $size at LogPixels $dpi (exit $status)"
    cat "$result" 2>/dev/null
    [[ $status -eq 0 ]] || failures=$((failures + 1))
}
run_on 1024x768 96 1024x768@1
run_on 1920x1080 144 1920x1080@1.5
echo "$failures of 2 screens failed"
exit $((failures > 0))
