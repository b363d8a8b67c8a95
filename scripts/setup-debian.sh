#!/usr/bin/env bash
# Installs the Debian packages the server, its tests and its tools need. Safe to run again:
# apt is asked only for what is missing.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
    # libraries
    qt6-base-dev libsimdjson-dev nlohmann-json3-dev libsecret-1-dev libsystemd-dev
    # Korean text on screen and in screenshots
    fonts-noto-cjk
    # tests and benchmarks (iproute2: the links of the dead-peer test's network namespaces)
    libbenchmark-dev openssl dbus-daemon dbus-bin gnome-keyring g++-mingw-w64-x86-64 iproute2
    # the Debian package and its checks (dpkg-shlibdeps, systemd-analyze)
    dpkg-dev systemd
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    sudo_prefix=()
    [[ $(id -u) -ne 0 ]] && sudo_prefix=(sudo)
    "${sudo_prefix[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_prefix[@]}" apt-get install -y -qq "${missing[@]}"
fi
