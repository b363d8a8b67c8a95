#!/usr/bin/env bash
# Prepares this Linux machine to build, package and run the Windows program: Debian's mingw-w64
# tool chain, Wine, NSIS and Xvfb, then Qt for Windows cross-built once from Debian's own Qt
# source (the same 6.4.2 as the host's moc, rcc and uic) into a cache outside the clone. Safe
# to run again: a complete cache is reused as it is.
#
# Prints the cache's prefix as its last line, for scripts/build-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

bash scripts/setup-debian.sh

packages=(g++-mingw-w64-x86-64-posix wine wine64 nsis xvfb xauth dpkg-dev)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
sudo_prefix=()
[[ $(id -u) -ne 0 ]] && sudo_prefix=(sudo)
if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}" >&2
    "${sudo_prefix[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_prefix[@]}" apt-get install -y -qq "${missing[@]}" >&2
fi

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/+.*//')
cache=${ORVO_WINDOWS_CACHE:-/var/cache/orvo-windows}
prefix=$cache/qt-$qt_version-mingw-w64
if [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    exit 0
fi

# Debian's sources: Qt itself, and simdjson, whose library Debian builds for Linux only.
sources_list=/etc/apt/sources.list.d/orvo-debian-src.sources
if ! grep -rqs '^Types: deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    "${sudo_prefix[@]}" tee "$sources_list" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    "${sudo_prefix[@]}" apt-get update -qq
fi
"${sudo_prefix[@]}" mkdir -p "$cache/src"
"${sudo_prefix[@]}" chown "$(id -u):$(id -g)" "$cache" "$cache/src"
cd "$cache/src"
ls -d qt6-base-*/ >/dev/null 2>&1 || apt-get source -qq "qt6-base=$(dpkg-query -W -f='${Version}' qt6-base-dev)" >&2
ls -d simdjson-*/ >/dev/null 2>&1 || apt-get source -qq simdjson >&2
qt_source=$(ls -d "$cache"/src/qt6-base-*/ | head -1)

# Only what the program uses: Core, Gui, Widgets, Network (TLS through Schannel) and Test, the
# Windows and offscreen platforms, the Windows styles, the ICO and PNG image formats.
echo "Building Qt $qt_version for Windows into $prefix (about 40 minutes on 2 cores)" >&2
rm -rf "$cache/qt-build" "$prefix"
cmake -G Ninja -S "$qt_source" -B "$cache/qt-build" \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_opengl=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=ON \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_doubleconversion=OFF \
    -DFEATURE_sql_sqlite=OFF -DFEATURE_direct2d=OFF >&2
cmake --build "$cache/qt-build" --parallel "$(nproc)" >&2
cmake --install "$cache/qt-build" >&2
rm -rf "$cache/qt-build"
touch "$prefix/.complete"
echo "$prefix"
