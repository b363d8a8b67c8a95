#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the server and runs the relay headless on port
# 62345. Extra arguments go to orvo-server (for example --port 9000, or --console for the
# operator console instead of the headless relay).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
# Only the program, in a build folder of its own: the tests and benchmarks are left to
# scripts/test.sh, whose build folder is never reconfigured from here.
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build-run -j "$(nproc)" orvo-server
if [[ ${1:-} == --console ]]; then
    shift
    exec build-run/orvo-server "$@"
fi
exec build-run/orvo-server --headless "$@"
