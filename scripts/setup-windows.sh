#!/usr/bin/env bash
# Prepares this Linux machine to build, package and run the Windows program: Debian's mingw-w64
# tool chain, Wine, NSIS, Xvfb, osslsigncode and openssl (signing); then, from Debian's own
# sources, Qt for Windows (the same 6.4.2 as the host's moc, rcc and uic), simdjson and
# nlohmann::json, cross-built once into a cache outside the clone. Safe to run again: what is
# complete in the cache is reused.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

bash scripts/setup-debian.sh

packages=(g++-mingw-w64-x86-64-posix wine wine64 nsis xvfb xauth x11-utils dpkg-dev osslsigncode openssl procps)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
sudo_prefix=()
[[ $(id -u) -ne 0 ]] && sudo_prefix=(sudo)
if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    "${sudo_prefix[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_prefix[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

source scripts/windows-paths.sh
if [[ -f $orvo_windows_qt/.complete && -f $orvo_windows_deps/.complete ]]; then
    exit 0
fi

# Debian's sources of the three libraries, at the versions the Linux build uses.
if ! grep -rqs '^Types: deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    "${sudo_prefix[@]}" tee /etc/apt/sources.list.d/orvo-debian-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    "${sudo_prefix[@]}" apt-get update -qq
fi
"${sudo_prefix[@]}" mkdir -p "$orvo_windows_cache/src"
"${sudo_prefix[@]}" chown "$(id -u):$(id -g)" "$orvo_windows_cache" "$orvo_windows_cache/src"
source_of() {
    local package=$1 version
    version=$(dpkg-query -W -f='${Version}' "$2")
    (cd "$orvo_windows_cache/src" && { ls -d "$package"-*/ >/dev/null 2>&1 ||
        apt-get source -qq "$package=$version" >/dev/null 2>&1; })
    ls -d "$orvo_windows_cache/src/$package"-*/ | head -1
}
toolchain=$repo/cmake/mingw-w64.cmake

if [[ ! -f $orvo_windows_deps/.complete ]]; then
    echo "Building simdjson and installing nlohmann::json for Windows into $orvo_windows_deps"
    rm -rf "$orvo_windows_deps" "$orvo_windows_cache/deps-build"
    cmake -G Ninja -S "$(source_of simdjson libsimdjson-dev)" -B "$orvo_windows_cache/deps-build/simdjson" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$orvo_windows_deps" -DBUILD_SHARED_LIBS=OFF \
        -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_ENABLE_THREADS=ON >/dev/null
    cmake --build "$orvo_windows_cache/deps-build/simdjson" >/dev/null
    cmake --install "$orvo_windows_cache/deps-build/simdjson" >/dev/null
    cmake -G Ninja -S "$(source_of nlohmann-json3 nlohmann-json3-dev)" -B "$orvo_windows_cache/deps-build/json" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$orvo_windows_deps" \
        -DJSON_BuildTests=OFF >/dev/null
    cmake --install "$orvo_windows_cache/deps-build/json" >/dev/null
    rm -rf "$orvo_windows_cache/deps-build"
    touch "$orvo_windows_deps/.complete"
fi

if [[ ! -f $orvo_windows_qt/.complete ]]; then
    # Only what the program uses: Core, Gui, Widgets, Network (TLS through Schannel) and Test,
    # the Windows and offscreen platforms, the Windows styles, the ICO and PNG image formats.
    echo "Building Qt $orvo_qt_version for Windows into $orvo_windows_qt (about 40 minutes on 2 cores)"
    qt_source=$(source_of qt6-base qt6-base-dev)
    # Qt 6.4.2's Windows platform plug-in does not build without OpenGL and Direct2D: its
    # dynamic-GL branches also need OpenGL, and the DirectWrite font database it may pick is
    # only built with Direct2D. Without them it uses GDI's fonts.
    windows_plugin=$qt_source/src/plugins/platforms/windows
    sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
        "$windows_plugin/qwindowswindow.cpp"
    sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
        "$windows_plugin/qwindowsintegration.cpp"
    rm -rf "$orvo_windows_cache/qt-build" "$orvo_windows_qt"
    cmake -G Ninja -S "$qt_source" -B "$orvo_windows_cache/qt-build" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$orvo_windows_qt" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DBUILD_SHARED_LIBS=ON -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_opengl=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_tabletevent=OFF \
        -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF \
        -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=ON \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_doubleconversion=OFF \
        -DFEATURE_sql_sqlite=OFF -DFEATURE_direct2d=OFF >"$orvo_windows_cache/qt-configure.log"
    # Only the build's last lines are shown when it fails; the whole log stays in the cache.
    if ! cmake --build "$orvo_windows_cache/qt-build" --parallel "$(nproc)" >"$orvo_windows_cache/qt-build.log" 2>&1; then
        tail -n 40 "$orvo_windows_cache/qt-build.log"
        exit 1
    fi
    cmake --install "$orvo_windows_cache/qt-build" >/dev/null
    rm -rf "$orvo_windows_cache/qt-build"
    touch "$orvo_windows_qt/.complete"
fi
