#!/bin/sh
# Runs a command inside a private D-Bus session with a Secret Service (gnome-keyring-daemon)
# whose default keyring is unlocked, then stops both daemons. Everything lives in a temporary
# directory, so the user's own session and keyrings are never touched.
#
#   scripts/with-secret-service.sh COMMAND [ARGUMENT...]
#
# The exit status is the command's.
set -eu

if [ "$#" -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENT...]" >&2
    exit 2
fi
for tool in dbus-daemon gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$0: $tool is missing (Debian packages dbus-daemon and gnome-keyring)" >&2
        exit 2
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/orvo-secret-service.XXXXXX")
bus_pid=""
keyring_pid=""
stop_daemons() {
    if [ -n "$keyring_pid" ]; then kill "$keyring_pid" 2>/dev/null || true; fi
    if [ -n "$bus_pid" ]; then kill "$bus_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap stop_daemons EXIT
trap 'exit 130' INT TERM

# The keyring files and the daemon's sockets stay inside the temporary directory.
mkdir -m 700 "$work/home" "$work/data" "$work/runtime" "$work/config"
export HOME="$work/home"
export XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime"
export XDG_CONFIG_HOME="$work/config"
unset GNOME_KEYRING_CONTROL SSH_AUTH_SOCK DISPLAY WAYLAND_DISPLAY

bus_info=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 \
    --address="unix:path=$work/runtime/bus")
DBUS_SESSION_BUS_ADDRESS=$(echo "$bus_info" | sed -n 1p)
bus_pid=$(echo "$bus_info" | sed -n 2p)
export DBUS_SESSION_BUS_ADDRESS

# --unlock reads the password of the login keyring from standard input and creates the keyring
# unlocked; it becomes the default collection.
printf 'orvo-test' | gnome-keyring-daemon --foreground --unlock --components=secrets \
    --control-directory="$work/runtime/keyring" >"$work/keyring.log" 2>&1 &
keyring_pid=$!

# Wait (at most 10 s) until the daemon owns the Secret Service name on the private bus.
tries=0
until dbus-send --session --dest=org.freedesktop.DBus --type=method_call --print-reply \
    /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets \
    2>/dev/null | grep -q 'boolean true'; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$keyring_pid" 2>/dev/null; then
        echo "$0: gnome-keyring-daemon did not start:" >&2
        cat "$work/keyring.log" >&2
        exit 2
    fi
    sleep 0.1
done

status=0
"$@" || status=$?
exit "$status"
