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
# Wine's own services start with the first program and live as long as its server. Started
# here by a program without output, they cannot hold a test's output open: CTest waits for that
# output to end and would report the first test only when the run ends, or as timed out.
xvfb-run -a -s "-screen 0 1920x1080x24" sh -c '
    wineserver -p && wine cmd /c exit </dev/null >/dev/null 2>&1
    exec ctest --test-dir build-windows --output-on-failure -j "$(nproc)"' || status=$?
wineserver -k 2>/dev/null || true
exit $status
