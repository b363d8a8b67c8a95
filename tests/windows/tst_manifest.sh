#!/usr/bin/env bash
# The program file carries its application manifest where the system looks for it (resource
# type 24, id 1) with the settings it must have.
# Usage: tst_manifest.sh PROGRAM_EXE OBJDUMP OBJCOPY
set -uo pipefail
program=$1 objdump=$2 objcopy=$3
passes=0 failures=0
check() {
    if eval "$2"; then
        echo "PASS: $1"
        passes=$((passes + 1))
    else
        echo "FAIL: $1"
        failures=$((failures + 1))
    fi
}
resources=$(mktemp)
trap 'rm -f "$resources"' EXIT

# The resource directory: a type entry 0x18 whose name table holds the id 1.
directory=$("$objdump" -p "$program" | sed -n '/The .rsrc Resource Directory section/,$p')
check "a manifest resource with id 1" \
    'grep -A2 "^[0-9a-f]*   Entry: ID: 0x000018," <<<"$directory" | grep -q "Entry: ID: 0x000001,"'

"$objcopy" -O binary --only-section=.rsrc "$program" "$resources"
manifest=$(tr -d '\0' <"$resources" | sed -n '/<assembly /,/<\/assembly>/p')
check "common controls 6" '[[ $manifest == *'"'"'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'"'"'* ]]'
check "runs as invoker" '[[ $manifest == *'"'"'level="asInvoker"'"'"'* ]]'
check "supports Windows 10 and 11" '[[ $manifest == *"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"* ]]'
check "per-monitor v2 DPI awareness" '[[ $manifest == *">PerMonitorV2</dpiAwareness>"* ]]'

echo "$passes passed, $failures failed"
exit $((failures > 0))
