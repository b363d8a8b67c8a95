#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the server and runs the relay headless on port
# 62345. Extra arguments go to orvo-server (for example --port 9000, or --console for the
# operator console instead of the headless relay).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
if [[ ${1:-} == --console ]]; then
    shift
    exec build/orvo-server "$@"
fi
exec build/orvo-server --headless "$@"
