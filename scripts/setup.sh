#!/usr/bin/env bash
# Installs everything the build, the demo and the tests need on Debian 12.
# Idempotent: a second run only checks that all is in place.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

debian_packages=(
  # build
  cmake g++ pkg-config ninja-build git
  # core
  nlohmann-json3-dev libcurl4-openssl-dev libglib2.0-dev
  # shell; the panel's Linux faces, Noto Sans CJK SC and Noto Sans Mono CJK SC, are in fonts-noto-cjk
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev fonts-noto-cjk
  # tests and demo
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  xvfb xauth weston xwayland webkit2gtk-driver chromium dbus-x11 at-spi2-core
  fonts-noto-color-emoji imagemagick policykit-1 xdotool zbar-tools
  curl ca-certificates
  # the backend schema's tests also run on a real PostgreSQL server (a throw-away cluster each run)
  postgresql-15
  # fuzzing the readers of outside input (scripts/fuzz.sh)
  clang libclang-rt-14-dev
  # the URL opener (xdg-open)
  xdg-utils
  # packaging: icons drawn from the SVG, the .deb and its checks
  librsvg2-bin dpkg-dev file lintian desktop-file-utils appstream
  # desktop notifications read in the tests; a real tray host (its status tray) for the tray icon
  notification-daemon dbus-bin xfce4-panel
  # logind and NetworkManager on a private system bus in the tests
  python3-dbusmock
)
# Node.js: keep the one the machine has (it may come from elsewhere than Debian).
command -v node >/dev/null || debian_packages+=(nodejs npm)

missing=()
for p in "${debian_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages, from the committed lock file of each folder that has one.
for lock in "$top"/ui/package-lock.json "$top"/tools/*/package-lock.json; do
  [ -f "$lock" ] || continue
  dir=$(dirname "$lock")
  stamp="$dir/node_modules/.lock-stamp"
  if [ ! -f "$stamp" ] || ! cmp -s "$lock" "$stamp"; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$lock" "$stamp"
  fi
done
