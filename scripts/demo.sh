#!/usr/bin/env bash
# Installs what is missing, builds the app (in build/, or RDK_BUILD_DIR), starts the daemon and workbench-manager
# stand-ins and runs the app against them, in a HOME of its own (<build>/artifacts/demo/home).
# With a display the app runs until you quit it (tray 退出 or Ctrl+Q). Without one it
# runs under a virtual display, connects and opens the workbench from the tray, saves
# screenshots of the windows to <build>/artifacts/demo/, and quits from the tray.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
build=${RDK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j2 --target roamdesk

out="$(realpath -m "$build")/artifacts/demo"
rm -rf "$out/home"
mkdir -p "$out/home"
# Everything the app, GTK and WebKit write stays below the demo's own HOME, also
# what follows the caller's XDG base directories (the autostart entry, caches).
export HOME="$out/home" NO_AT_BRIDGE=1
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache" \
  XDG_STATE_HOME="$HOME/.local/state" XDG_RUNTIME_DIR="$HOME"
export ROAMDESK_NODE="$top/tools/manager/node_modules/.bin/node"
pids=()
manager="$top/tools/manager/app-tools/roamdesk-ui-manager.js"
cleanup() {
  "$ROAMDESK_NODE" "$manager" stop >/dev/null 2>&1 || true
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

wait_until() {  # wait_until <seconds> <command...>
  local deadline=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || { echo "demo: gave up waiting for: $*" >&2; return 1; }
    sleep 0.2
  done
}
free_port() { node -e 's=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})'; }

headless=false
if [ -z "${DISPLAY:-}" ]; then
  headless=true
  rm -f "$out/.display"
  Xvfb -displayfd 6 -screen 0 1600x1000x24 -nolisten tcp 6>"$out/.display" 2>/dev/null &
  pids+=($!)
  wait_until 10 test -s "$out/.display"
  export DISPLAY=":$(head -1 "$out/.display")"
  rm -f "$out/.display"
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || $headless; then
  exec 4< <(dbus-daemon --session --nofork --nopidfile --print-address=1 --print-pid=1 2>/dev/null)
  read -r DBUS_SESSION_BUS_ADDRESS <&4
  read -r bus_pid <&4
  pids+=("$bus_pid")
  export DBUS_SESSION_BUS_ADDRESS
fi

# A local web server for the workbench page to mount, on a free port.
web_port=$(free_port)
node -e 'require("http").createServer((q, r) => r.end("<!doctype html><title>demo dev server</title>hello"))
  .listen(Number(process.argv[1]), "127.0.0.1")' "$web_port" &
pids+=($!)
# A model provider in the terminal's environment, unless the caller has one.
if [ -z "${ANTHROPIC_BASE_URL:-}" ]; then
  export ANTHROPIC_BASE_URL=https://api.anthropic.example ANTHROPIC_AUTH_TOKEN=sk-ant-demo-0123456789abcdef
fi

# The daemon stand-in with a phone on a direct path, on a free port; it finds the web server.
exec 5< <(node tools/daemon/roamdesk-daemon.js --port 0 --phone p2p --token-file "$HOME/.roamdesk/v2/api-token" \
  --discover-ports "3000,5173,8000,8080,8888,5432,6379,$web_port" & echo "pid $!")
read -r _ daemon_pid <&5
read -r daemon_line <&5
pids+=("$daemon_pid")
export RDK_DAEMON_PORT=${daemon_line##*:}
export RDK_UI_PORT=$(free_port)
echo "demo: daemon stand-in on 127.0.0.1:$RDK_DAEMON_PORT, workbench on port $RDK_UI_PORT, HOME=$HOME"

# The account backend stand-in with a demo account (a fresh password each run), reached by the
# app through its run-time override of the backend.
demo_email=demo@roamdesk.test
demo_password=$(node -e 'console.log(require("crypto").randomBytes(9).toString("base64url"))')
export ROAMDESK_BACKEND_KEY=sb_publishable_roamdesk_demo_key_0000000000000
# Its own routes (the phone's redemption below) need the control secret it writes for us.
backend_secret_file="$HOME/.backend-control-secret"
exec 6< <(node tools/backend/roamdesk-backend.js --port 0 --key "$ROAMDESK_BACKEND_KEY" \
  --control-secret-file "$backend_secret_file" --user "$demo_email:$demo_password" & echo "pid $!")
read -r _ backend_pid <&6
read -r backend_line <&6
pids+=("$backend_pid")
export ROAMDESK_BACKEND_URL=${backend_line##* }
echo "demo: account backend stand-in on $ROAMDESK_BACKEND_URL (its own routes take X-Stand-In-Secret from $backend_secret_file)"
echo "demo: sign in (设置 → 账号, or the form on the home page) with $demo_email / $demo_password"

if ! $headless; then
  "$build/roamdesk" "$@"
  exit $?
fi

"$build/roamdesk" "$@" &
app=$!
pids+=("$app")

menu="/org/ayatana/NotificationItem/main_tray/Menu"
tray_layout() { gdbus call --session --dest io.roamdesk.app.v2 --object-path "$menu" \
  --method com.canonical.dbusmenu.GetLayout -- 0 -1 '@as []'; }
tray_choose() {
  local id
  id=$(tray_layout | grep -oP "\(\K\d+(?=, \{(?:'enabled': <true>, )?'label': <'$1'>)")
  gdbus call --session --dest io.roamdesk.app.v2 --object-path "$menu" \
    --method com.canonical.dbusmenu.Event -- "$id" clicked '<0>' 0 >/dev/null
}
tray_enabled() { tray_layout | grep -qF "{'label': <'$1'>"; }  # disabled items carry 'enabled': <false> first
painted() {  # the window shows more than its background
  import -window "$1" "$out/.probe.png" &&
    [ "$(convert "$out/.probe.png" -format '%[fx:standard_deviation>0.02]' info:)" = 1 ]
}
shot() {  # shot <window id> <file>, once the window has content
  wait_until 30 painted "$1"
  import -window "$1" "$out/$2" && echo "demo: saved $out/$2"
}

main=$(xdotool search --sync --onlyvisible --name '^Roamdesk$' | head -1)
cp "$HOME/.cache/io.roamdesk.app.v2/icons/roamdesk-tray.png" "$out/tray-icon.png"

# Connected through the daemon stand-in (the panel may have connected by itself already),
# then 打开工作台 from the tray: the workbench starts and opens signed in.
if tray_enabled 连接; then tray_choose 连接; fi
wait_until 60 tray_enabled 断开
shot "$main" main-window.png

# The workbench page: the web server mounted through the daemon (what the page's 挂载 does),
# then the tab 工作台 chosen from the keyboard (the second stop in the tab order).
node -e 'const [port, web, tokenFile] = process.argv.slice(1);
  const token = require("fs").readFileSync(tokenFile, "utf8").trim();
  fetch(`http://127.0.0.1:${port}/services/mount`, { method: "POST",
    headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
    body: JSON.stringify({ name: `localhost:${web}`, localPort: Number(web), externalPort: null }) })
  .then((r) => process.exit(r.ok ? 0 : 1))' "$RDK_DAEMON_PORT" "$web_port" "$HOME/.roamdesk/v2/api-token"
xdotool windowfocus "$main"
xdotool key Tab Tab space
settled() {  # the window looks the same a second apart, and no longer like the home page
  import -window "$1" "$out/.probe.png" || return 1
  sleep 1
  import -window "$1" "$out/.probe2.png" || return 1
  compare -metric AE "$out/.probe.png" "$out/.probe2.png" null: 2>/dev/null &&
    ! compare -metric AE "$out/.probe2.png" "$out/main-window.png" null: 2>/dev/null
}
wait_until 30 settled "$main"
mv "$out/.probe2.png" "$out/workbench-page.png" && echo "demo: saved $out/workbench-page.png"
rm -f "$out/.probe.png"
# The account card signed out, then signed in from the keyboard with the demo account: the
# tab 设置, then Tab into the e-mail field, the password, Enter. Signed in, the daemon is bound.
xdotool windowfocus "$main"
xdotool mousemove --window "$main" 400 22 click 1
wait_until 30 settled "$main"
mv "$out/.probe2.png" "$out/account-signed-out.png" && echo "demo: saved $out/account-signed-out.png"
xdotool key Tab && xdotool type "$demo_email" && xdotool key Tab && xdotool type "$demo_password" && xdotool key Return
daemon_bound() {
  node -e 'const [port, tokenFile] = process.argv.slice(1);
    const token = require("fs").readFileSync(tokenFile, "utf8").trim();
    fetch(`http://127.0.0.1:${port}/status`, { headers: { authorization: `Bearer ${token}` } })
      .then((r) => r.json()).then((s) => process.exit(s.network?.authBound ? 0 : 1), () => process.exit(1))' \
    "$RDK_DAEMON_PORT" "$HOME/.roamdesk/v2/api-token"
}
signed_in_look() {  # steady for 2 s (the sign-in has ended) and no longer the signed-out card
  import -window "$main" "$out/.probe.png" || return 1
  sleep 2
  import -window "$main" "$out/.probe2.png" || return 1
  compare -metric AE "$out/.probe.png" "$out/.probe2.png" null: 2>/dev/null &&
    ! compare -metric AE "$out/.probe2.png" "$out/account-signed-out.png" null: 2>/dev/null
}
wait_until 30 daemon_bound
wait_until 60 signed_in_look
mv "$out/.probe2.png" "$out/account-signed-in.png" && echo "demo: saved $out/account-signed-in.png"
rm -f "$out/.probe.png"
echo "demo: the daemon is bound to $demo_email"

# The home page's login QR code, read off the screen as a phone camera would (zbarimg); the phone
# then redeems its ticket through the backend stand-in and the panel reports its arrival.
xdotool mousemove --window "$main" 80 22 click 1
xdotool key End
qr_url=
read_code() { import -window "$main" "$out/.probe.png" && qr_url=$(zbarimg --raw -q "$out/.probe.png" 2>/dev/null) && [ -n "$qr_url" ]; }
wait_until 60 read_code
mv "$out/.probe.png" "$out/login-qr.png" && echo "demo: saved $out/login-qr.png, which reads $qr_url"
ticket=$(node -e 'console.log(new URL(process.argv[1]).searchParams.get("t"))' "$qr_url")
curl -fsS -X POST "$ROAMDESK_BACKEND_URL/stand-in/redeem" -H @<(printf 'x-stand-in-secret: %s\n' "$(<"$backend_secret_file")") \
  -H "content-type: application/json" -d "{\"ticket\": \"$ticket\", \"label\": \"iPhone 15\"}" >/dev/null
code_gone() { import -window "$main" "$out/.probe.png" && ! zbarimg -q "$out/.probe.png" >/dev/null 2>&1; }
wait_until 30 code_gone
mv "$out/.probe.png" "$out/phone-joined.png" && echo "demo: saved $out/phone-joined.png (📱 iPhone 15 已接入)"

tray_choose 打开工作台
console=
# Found and taken in one step: a window of the app that shows only for a moment (the workbench
# window's first mapping may be one) is looked for again instead of failing the capture.
console_painted() {
  console=$(xdotool search --onlyvisible --classname roamdesk | grep -vx "$main" | head -1)
  [ -n "$console" ] && painted "$console"
}
wait_until 90 console_painted
mv "$out/.probe.png" "$out/console-window.png" && echo "demo: saved $out/console-window.png"
tray_layout | grep -oP "'label': <'\K[^']+" > "$out/tray-menu.txt"
import -window root "$out/screen.png"
rm -f "$out/.probe.png"
echo "demo: tray menu now: $(paste -sd'|' "$out/tray-menu.txt")"

tray_choose 退出
wait "$app" && echo "demo: the app ended with status 0 (tray 退出)"
