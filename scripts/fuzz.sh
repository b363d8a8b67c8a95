#!/usr/bin/env bash
# Runs the framer's fuzz target for a bounded time on a copy of the seed corpus:
# scripts/fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
seconds=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp fuzz/corpus/* "$work/"
"$dir/fuzz/fuzz_framer" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 "$work" 2>&1 | tail -n 15
echo "fuzz: ${seconds} s without a crash"
