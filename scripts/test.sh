#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; fails when any test fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2
bash scripts/fuzz.sh build/fuzz
ctest --test-dir build --output-on-failure -j2 --timeout 600
