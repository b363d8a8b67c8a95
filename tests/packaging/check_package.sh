#!/usr/bin/env bash
# Checks a built Debian package of the program: its metadata, its files, a service unit that
# systemd accepts and that the package does not enable.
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
for line in "Type=notify" "Restart=on-failure" "DynamicUser=yes" \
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

if ((failures > 0)); then
    echo "$failures check(s) failed for $package" >&2
    exit 1
fi
echo "package checks passed: $package"
