#!/usr/bin/env bash
# Stand-in for the shipped "install-daemon.sh": installs the daemon stand-in for
# the user who asked (PKEXEC_UID under pkexec, otherwise the caller), stops an
# earlier instance and starts the new one on RDK_DAEMON_PORT (default 19527).
# It writes that user's token file ~/.roamdesk/v2/api-token.
# Usage: install-daemon.sh <resource dir>
#
# Everything it touches lies in the user's home, which the user controls, so it
# does all of it as that user: started as root for someone else, it first drops
# to that user. Root therefore never follows a link the user planted, and never
# signals a process id read from the user's files. (RDK_INSTALL_HOME replaces the
# user's home from the password database; pkexec never passes it on, tests do.)
set -euo pipefail

resources=${1:?usage: install-daemon.sh <resource dir>}
script=$(readlink -f "$0")

if [ "$(id -u)" = 0 ] && [ -n "${PKEXEC_UID:-}" ] && [ "$PKEXEC_UID" != 0 ]; then
  entry=$(getent passwd "$PKEXEC_UID") || { echo "找不到用户 $PKEXEC_UID" >&2; exit 1; }
  user=$(echo "$entry" | cut -d: -f1)
  group=$(echo "$entry" | cut -d: -f4)
  home=${RDK_INSTALL_HOME:-$(echo "$entry" | cut -d: -f6)}
  cd /
  exec setpriv --reuid="$PKEXEC_UID" --regid="$group" --init-groups \
    env -u PKEXEC_UID HOME="$home" USER="$user" LOGNAME="$user" /bin/bash "$script" "$resources"
fi

[ -d "$resources" ] || { echo "资源目录不存在：$resources" >&2; exit 1; }
here=$(dirname "$script")
node=$(command -v node) || { echo "找不到 node（Node.js 18 或更高版本）" >&2; exit 1; }

dir="$HOME/.roamdesk/v2/daemon"
mkdir -p "$dir"
cp "$here/roamdesk-daemon.js" "$dir/roamdesk-daemon.js"

# Whether process $1 is this user's daemon stand-in started from this folder.
is_installed_daemon() {
  [[ "$1" =~ ^[0-9]+$ ]] && [ "$(stat -c %u "/proc/$1" 2>/dev/null)" = "$(id -u)" ] || return 1
  local words
  words=$(tr '\0' '\n' 2>/dev/null <"/proc/$1/cmdline") || return 1
  grep -qxF "$dir/roamdesk-daemon.js" <<<"$words"
}

# An upgrade replaces the running instance: wait until its port is free. The
# recorded id is only trusted when it names that instance.
if [ -f "$dir/daemon.pid" ]; then
  old=$(cat "$dir/daemon.pid")
  if is_installed_daemon "$old" && kill "$old" 2>/dev/null; then
    for _ in $(seq 50); do kill -0 "$old" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -f "$dir/daemon.pid"
fi

port=${RDK_DAEMON_PORT:-19527}
rm -f "$dir/daemon.log"
setsid "$node" "$dir/roamdesk-daemon.js" --port "$port" \
  --pid-file "$dir/daemon.pid" >"$dir/daemon.log" 2>&1 </dev/null &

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
