#!/usr/bin/env bash
# Builds the Windows program with the mingw-w64 cross compiler against the cached Qt for
# Windows (scripts/setup-windows.sh): build-windows/ holds the programs and tests,
# build-windows/package/ the program folder as it runs, build-windows/orvo-server-setup.exe the
# installer. Extra arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-windows.sh
source scripts/windows-paths.sh
cmake -S . -B build-windows -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
    -DCMAKE_FIND_ROOT_PATH="$orvo_windows_qt;$orvo_windows_deps" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
ninja -C build-windows -j "$(nproc)"
