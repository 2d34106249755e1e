#!/usr/bin/env bash
# What the package holds: exactly the program, its launcher, metadata, icons and
# Debian documents (no stand-in from the checkout), and an AppStream tree in which
# metadata, launcher and icon agree.
#   validate-contents.sh <package.deb> <application id>
set -euo pipefail
deb=$1
id=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

expected=(
  usr/bin/roamdesk
  "usr/share/applications/$id.desktop"
  "usr/share/metainfo/$id.metainfo.xml"
  "usr/share/icons/hicolor/scalable/apps/$id.svg"
  usr/share/doc/roamdesk/copyright
  usr/share/doc/roamdesk/changelog.gz
)
for size in 16 24 32 48 64 128 256 512; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
diff -u <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . ! -type d | sed 's|^\./||' | sort)

appstreamcli validate-tree --no-net "$root"
