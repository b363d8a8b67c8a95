#!/usr/bin/env bash
# Builds the Debian package of the program: build-package/orvo-server_VERSION_ARCH.deb.
# Usage: scripts/package.sh [build folder]   (default: build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-package}"
bash scripts/setup-debian.sh
bash scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DORVO_BENCH=OFF
(cd "$build" && cpack -G DEB)
package=$(ls -t "$build"/orvo-server_*.deb | head -n 1)
bash tests/packaging/check_package.sh "$package"
echo "$package"
