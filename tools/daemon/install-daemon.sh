#!/usr/bin/env bash
# Stand-in for the shipped "install-daemon.sh": installs the daemon stand-in for
# the user who asked (PKEXEC_UID under pkexec, otherwise the caller), stops an
# earlier instance and starts the new one on RDK_DAEMON_PORT (default 19527).
# It writes that user's token file ~/.roamdesk/v2/api-token.
# Usage: install-daemon.sh <resource dir>
set -euo pipefail

resources=${1:?usage: install-daemon.sh <resource dir>}
[ -d "$resources" ] || { echo "资源目录不存在：$resources" >&2; exit 1; }
here=$(dirname "$(readlink -f "$0")")
node=$(command -v node) || { echo "找不到 node（Node.js 18 或更高版本）" >&2; exit 1; }

user=$(id -un)
home=$HOME
if [ -n "${PKEXEC_UID:-}" ]; then
  user=$(getent passwd "$PKEXEC_UID" | cut -d: -f1)
  home=$(getent passwd "$user" | cut -d: -f6)
fi
as_user() { if [ "$(id -un)" = "$user" ]; then "$@"; else runuser -u "$user" -- "$@"; fi; }

dir="$home/.roamdesk/v2/daemon"
as_user mkdir -p "$dir"
as_user cp "$here/roamdesk-daemon.js" "$dir/roamdesk-daemon.js"

# An upgrade replaces the running instance: wait until its port is free.
if [ -f "$dir/daemon.pid" ]; then
  old=$(cat "$dir/daemon.pid")
  if kill "$old" 2>/dev/null; then
    for _ in $(seq 50); do kill -0 "$old" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -f "$dir/daemon.pid"
fi

port=${RDK_DAEMON_PORT:-19527}
as_user env HOME="$home" setsid "$node" "$dir/roamdesk-daemon.js" --port "$port" --pid-file "$dir/daemon.pid" \
  >"$dir/daemon.log" 2>&1 </dev/null &

for _ in $(seq 100); do
  if grep -q "listening on" "$dir/daemon.log" 2>/dev/null; then
    echo "roamdesk-daemon stand-in installed in $dir; $(cat "$dir/daemon.log")"
    exit 0
  fi
  sleep 0.1
done
echo "roamdesk-daemon stand-in did not start:" >&2
cat "$dir/daemon.log" >&2
exit 1
