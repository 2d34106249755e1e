#!/usr/bin/env bash
# Installs what is missing, builds the app (in build/, or RDK_BUILD_DIR) and runs the demo
# (scripts/demo.mjs): the daemon, workbench-manager and account-backend stand-ins and the app
# against them, in a HOME of its own (<build>/artifacts/demo/home).
# With a display the app runs until you quit it (tray 退出 or Ctrl+Q). Without one it
# runs under a virtual display, connects, signs in, pairs a phone and opens the workbench,
# saves screenshots of the windows to <build>/artifacts/demo/, and quits from the tray.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
build=${RDK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j2 --target roamdesk
exec node scripts/demo.mjs "$build" "$@"
