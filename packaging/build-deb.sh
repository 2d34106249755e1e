#!/usr/bin/env bash
# Builds the Debian package in one step: a release build (installed under /usr, no
# development fallback to this checkout) and CPack's DEB generator.
#   bash packaging/build-deb.sh [build dir]     (default: build-deb)
# The package lands in <build dir>/package/; its path is the last line printed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$top/build-deb}")
bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DRDK_DEV_CHECKOUT_FALLBACK=OFF
# Only what the package holds: the program and the files beside it, not the tests.
cmake --build "$build" -j2 --target roamdesk roamdesk_install_files
rm -rf "$build/package"
(cd "$build" && cpack -G DEB)
ls "$build"/package/roamdesk_*.deb
