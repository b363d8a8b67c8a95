#!/usr/bin/env bash
# Builds the Windows program and runs its tests under Wine, in a Wine prefix made anew for this
# run, on a virtual X display (Xvfb) for the tests that show real windows.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh

export WINEPREFIX=$PWD/build-windows/wineprefix WINEDEBUG=-all
# No desktop integration and no crash dialog: a crashing test fails with its exit code.
export WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml=d"
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
echo "== Wine prefix"
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver -w

echo "== Windows tests under Wine"
status=0
# Wine starts its services with the first program, and its desktop process (explorer.exe
# /desktop) with the first program that needs a window: even Qt's hidden event window. Each
# inherits the standard error of the program that started it and lives as long as programs use
# the desktop, that is, until the last test. CTest waits for a test's output to end, so the test
# that happened to start them was reported only when the run ended and held one of the two
# workers all along. Started here, without output, they hold nothing.
#
# At most four tests at a time: every test shares one Wine server and one virtual display, and
# with fifteen at once (a 15-core machine) the console tests' focus and activation and the
# relay tests' waits came late and failed (4 of 58 in one run), while each passed alone and at
# four at a time.
jobs=$(nproc)
((jobs > 4)) && jobs=4
xvfb-run -a -s "-screen 0 1920x1080x24" sh -c '
    wineserver -p && wine cmd /c exit </dev/null >/dev/null 2>&1
    wine explorer.exe /desktop </dev/null >/dev/null 2>&1 &
    until pgrep -f "explorer.exe /desktop" >/dev/null; do sleep 0.2; done
    exec ctest --test-dir build-windows --output-on-failure -j "$1"' sh "$jobs" || status=$?
wineserver -k 2>/dev/null || true
exit $status
