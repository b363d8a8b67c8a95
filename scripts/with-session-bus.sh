#!/bin/sh
# Runs a command inside a private D-Bus session bus with nothing else on it (a test brings its
# own services), then stops the bus. The user's own session is never touched.
#
#   scripts/with-session-bus.sh COMMAND [ARGUMENT...]
#
# The exit status is the command's.
set -eu

if [ "$#" -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENT...]" >&2
    exit 2
fi
if ! command -v dbus-daemon >/dev/null 2>&1; then
    echo "$0: dbus-daemon is missing (Debian package dbus-daemon)" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orvo-session-bus.XXXXXX")
bus_pid=""
stop_bus() {
    if [ -n "$bus_pid" ]; then kill "$bus_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap stop_bus EXIT
trap 'exit 130' INT TERM

bus_info=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 \
    --address="unix:path=$work/bus")
DBUS_SESSION_BUS_ADDRESS=$(echo "$bus_info" | sed -n 1p)
bus_pid=$(echo "$bus_info" | sed -n 2p)
export DBUS_SESSION_BUS_ADDRESS
unset DISPLAY WAYLAND_DISPLAY

status=0
"$@" || status=$?
exit "$status"
