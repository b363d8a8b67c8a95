#!/usr/bin/env bash
# Checks a built Debian package of the program: its metadata, its files, a service unit that
# systemd accepts and that the package does not enable and whose reload rereads the list of
# approved terminals, and a list that installing, upgrading and removing leave alone and a
# purge removes (dpkg working on a root of the test's own).
#   tests/packaging/check_package.sh PACKAGE.deb
set -euo pipefail
package=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/orvo-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

info=$(dpkg-deb --info "$package")
for field in "Package: orvo-server" "Architecture: " "Depends: " "Section: net"; do
    grep -q "^ $field" <<<"$info" || fail "control field missing: $field"
done
depends=$(dpkg-deb --field "$package" Depends)
for library in libqt6widgets6 libqt6network6 libsecret-1-0 libsystemd0; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done

contents=$(dpkg-deb --contents "$package" | awk '{print $6}')
for file in ./usr/bin/orvo-server ./usr/bin/orvo-terminal \
    ./usr/share/applications/orvo-server.desktop \
    ./usr/share/icons/hicolor/256x256/apps/orvo-server.png \
    ./usr/share/orvo-server/assets/images/orvo.png \
    ./usr/share/orvo-server/assets/images/orvo_tray_icon.ico \
    ./usr/share/orvo-server/assets/images/orvo_tray_icon_original.ico \
    ./usr/lib/systemd/system/orvo-server.service; do
    grep -qx "$file" <<<"$contents" || fail "file missing: $file"
done
# The list's folder, root's and open to read; nothing in it for dpkg to replace or remove.
grep -q "^drwxr-xr-x root/root .* \./etc/orvo-server/$" <<<"$(dpkg-deb --contents "$package")" ||
    fail "no folder /etc/orvo-server (drwxr-xr-x root/root)"
if grep -q "^\./etc/orvo-server/." <<<"$contents"; then fail "the package ships files in /etc/orvo-server"; fi
# Installed, not enabled: no wants link in the package, none made by its scripts.
if grep -q "^./etc/systemd" <<<"$contents"; then fail "the package enables the service"; fi
dpkg-deb --control "$package" "$work/control"
if grep -qs "systemctl.*enable\|deb-systemd-helper enable" "$work/control"/*; then
    fail "a maintainer script enables the service"
fi

dpkg-deb --extract "$package" "$work/root"
desktop="$work/root/usr/share/applications/orvo-server.desktop"
grep -qx "Exec=orvo-server" "$desktop" || fail "the desktop entry does not start the console"
grep -qx "Icon=orvo-server" "$desktop" || fail "the desktop entry has no icon"
"$work/root/usr/bin/orvo-server" --help | grep -q -- "--log-file" || fail "orvo-server --help"

unit="$work/root/usr/lib/systemd/system/orvo-server.service"
for line in "Type=notify" "Restart=on-failure" "WatchdogSec=30s" "DynamicUser=yes" \
    "ExecStart=/usr/bin/orvo-server --headless"; do
    grep -qx "$line" "$unit" || fail "unit lacks $line"
done
if command -v systemd-analyze >/dev/null 2>&1; then
    # Verified against the packaged program, wherever it was extracted.
    sed "s|^ExecStart=/usr/bin/orvo-server|ExecStart=$work/root/usr/bin/orvo-server|" "$unit" \
        >"$work/orvo-server.service"
    # It warns about lines it ignores but still exits 0: any output is a failure.
    said=$(systemd-analyze verify --man=no "$work/orvo-server.service" 2>&1) ||
        fail "systemd-analyze verify: $said"
    [[ -z "$said" ]] || fail "systemd-analyze verify: $said"
else
    fail "systemd-analyze is missing (Debian package systemd)"
fi

# Installed, upgraded (the same version again), removed and purged in a root of its own, with
# the scripts run outside it (DPKG_ROOT names that root to them).
root=$work/dpkg-root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
in_root() {
    dpkg --root="$root" --log=/dev/null --force-script-chrootless --force-depends --force-not-root \
        "$@" >"$work/dpkg.log" 2>&1 || fail "dpkg $*: $(grep -v depend "$work/dpkg.log")"
}
list=$root/etc/orvo-server/known_devices.txt
in_root --install "$package"
printf 'main_pos\tPOS-1\t2026-12-01 09:00:00\t카운터\n' >"$list"
cp "$list" "$work/list"
in_root --install "$package"
cmp -s "$work/list" "$list" || fail "an upgrade changed the list of approved terminals"
in_root --remove orvo-server
cmp -s "$work/list" "$list" || fail "removing the package took the list of approved terminals"
in_root --purge orvo-server
[[ ! -e $list && ! -e $root/etc/orvo-server ]] || fail "a purge left the list or its folder"

# The unit's reload, run as systemd runs it (MAINPID in its environment) against the packaged
# relay: with --known-devices the list is read again, without it the relay goes on serving.
reload=$(sed -n 's/^ExecReload=//p' "$unit")
[[ -n $reload ]] || fail "the unit has no ExecReload"
printf 'order_tab TAB-1\n' >"$work/list"
# Started and serving: its port bound, after its signal handlers are in place.
relay_with() {
    # Below the system's ephemeral ports (32768 and up), which the tests running beside this
    # one take for their own connections.
    local port=$((20000 + RANDOM % 12000))
    "$work/root/usr/bin/orvo-server" --headless --port "$port" "$@" 2>"$work/relay.log" &
    relay=$!
    for _ in $(seq 50); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return
        sleep 0.1
    done
    fail "the packaged relay did not start: $(cat "$work/relay.log")"
}
reload_relay() { (export MAINPID=$relay && eval "$reload") || fail "the reload failed"; }
read_lists() { grep -c "승인된 장치 1개" "$work/relay.log" || true; }
relay_with --known-devices "$work/list"
reload_relay
for _ in $(seq 50); do (($(read_lists) >= 2)) && break; sleep 0.1; done
(($(read_lists) >= 2)) || fail "a reload did not read the list again: $(cat "$work/relay.log")"
kill "$relay" 2>/dev/null || true
wait "$relay" || fail "the relay with a list did not end with exit status 0"
relay_with
reload_relay
sleep 0.5
kill -0 "$relay" 2>/dev/null || fail "a reload ended the relay started without a list"
kill "$relay" 2>/dev/null || true
wait "$relay" 2>/dev/null || true

if ((failures > 0)); then
    echo "$failures check(s) failed for $package" >&2
    exit 1
fi
echo "package checks passed: $package"
