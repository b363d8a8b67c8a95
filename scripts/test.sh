#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, then builds and runs every test: the plain build, the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, a bounded fuzz run, and the
# Windows program cross-built and tested under Wine (its first run builds Qt for Windows into a
# cache outside the clone).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
jobs=$(nproc)

echo "== build and test"
bash scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizers"
bash scripts/build.sh build-asan -DORVO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== fuzz"
bash scripts/build.sh build-fuzz -DORVO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
bash scripts/fuzz.sh build-fuzz 30
# The transport's simulation over many more seeds than its test runs (about half a minute).
ORVO_SIM_SEEDS=5000 build/tests/net/tst_transport_simulation

echo "== Windows"
bash scripts/test-windows.sh
