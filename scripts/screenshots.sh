#!/bin/sh
# Renders every screen of the console offscreen to build/screenshots/*.png.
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
