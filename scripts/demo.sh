#!/usr/bin/env bash
# Installs what is missing, builds the app and runs the demo.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2
if [ ! -x build/roamdesk ]; then
  echo "demo: the core is built; the application window arrives with the desktop shell." >&2
  exit 0
fi
exec build/roamdesk "$@"
