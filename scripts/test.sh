#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, then builds and runs every test: the plain build, the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, a bounded fuzz run, and the
# Windows program cross-built and tested under Wine. Qt for Windows is built into a cache outside
# the clone the first time; that build runs at the lowest priority beside the Linux legs, so it
# takes the processor only when they leave it idle. Ends with the time each part took.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
parts=()
started=$SECONDS
part_started=$SECONDS
finish_part() {
    parts+=("$(printf '%-34s %4d s' "$1" $((SECONDS - part_started)))")
    part_started=$SECONDS
}

bash scripts/setup-debian.sh
finish_part "set-up (Linux packages)"

windows_setup_log=$(mktemp)
nice -n 19 bash scripts/setup-windows.sh >"$windows_setup_log" 2>&1 &
windows_setup=$!

echo "== build and test"
bash scripts/build.sh build
finish_part "Linux build"
ctest --test-dir build --output-on-failure -j "$jobs"
finish_part "Linux tests"

echo "== sanitizers"
bash scripts/build.sh build-asan -DORVO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
finish_part "sanitized build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
finish_part "sanitized tests"

echo "== fuzz"
bash scripts/build.sh build-fuzz -DORVO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
bash scripts/fuzz.sh build-fuzz 30
# The transport's simulation over many more seeds than its test runs (about half a minute).
ORVO_SIM_SEEDS=5000 build/tests/net/tst_transport_simulation
finish_part "fuzz and simulation"

echo "== Windows"
if ! wait "$windows_setup"; then
    tail -n 40 "$windows_setup_log"
    exit 1
fi
cat "$windows_setup_log"
rm -f "$windows_setup_log"
finish_part "waiting for Windows set-up"
bash scripts/test-windows.sh
finish_part "Windows build and tests under Wine"

echo "== time taken"
printf '%s\n' "${parts[@]}"
printf '%-34s %4d s\n' "whole test command" $((SECONDS - started))
