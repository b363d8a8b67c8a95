#!/bin/sh
# Renders every screen of the console offscreen to build/screenshots/*.png, then the Windows
# program's screens under Wine to build-windows/screenshots/*.png.
# Usage: scripts/screenshots.sh [build folder]   (default: build)
set -eu
cd "$(dirname "$0")/.."
build="${1:-build}"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja
fi
ninja -C "$build" -j2 orvo-screenshots
mkdir -p "$build/screenshots"
# No session bus: the sign-in screen must not reach the user's own keyring.
DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent QT_QPA_PLATFORM=offscreen \
    "$build/orvo-screenshots" "$build/screenshots"

# The Windows program's screens, under Wine with the Windows platform plug-in on a virtual
# display, to build-windows/screenshots/*.png (the exit question is the native box).
bash scripts/build-windows.sh >/dev/null
export WINEPREFIX="$PWD/build-windows/wineprefix-screenshots" WINEDEBUG=-all
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
# Wine's own dialog font has no Hangul; Windows in a Korean store has.
for font in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma"; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
        /v "$font" /d "Noto Sans CJK KR" /f >/dev/null 2>&1
done
wineserver -w
mkdir -p build-windows/screenshots
QT_QPA_PLATFORM=windows xvfb-run -a -s "-screen 0 1920x1080x24" \
    build-windows/wine-run.sh build-windows/orvo-screenshots.exe "$PWD/build-windows/screenshots"
wineserver -k 2>/dev/null || true
