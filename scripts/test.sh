#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; fails when any test fails.
#   bash scripts/test.sh            the full run (CI runs this)
#   bash scripts/test.sh --quick    for a checkout already set up: builds, then runs the unit and
#                                   panel suites only (ctest labels unit and panel), about a minute
# Warnings are errors here; a plain build only shows them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
quick=false
[ "${1:-}" = --quick ] && quick=true
$quick || bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRDK_WERROR=ON
cmake --build build -j2
if $quick; then
  exec ctest --test-dir build --output-on-failure -j2 -L '^(unit|panel)$'
fi
ctest --test-dir build --output-on-failure -j2 --timeout 600
