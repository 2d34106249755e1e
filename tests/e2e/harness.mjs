// Drives the real roamdesk binary end to end: a private X display (Xvfb), a
// private D-Bus session bus, a temporary HOME, and WebKitWebDriver talking to the
// app's main window (the app answers automation sessions when started with
// "--automation"). Every process started here is ended
// by `stopApp()`; conditions are waited for, never slept on, and every wait is
// bounded so a stall fails with the step it stalled on. Set RDK_E2E_TRACE=1 to
// see each step on stderr as it happens.
import { spawn } from "node:child_process";
import crypto from "node:crypto";
import { once } from "node:events";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const checkout = path.resolve(here, "../..");
export const appBinary = process.env.ROAMDESK_BIN || path.join(checkout, "build", "roamdesk");

// A TCP port that was free a moment ago.
export async function freePort() {
  const server = net.createServer();
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  const { port } = server.address();
  server.close();
  await once(server, "close");
  return port;
}

const started = Date.now();

// One line on stderr per step when tracing; the test runner passes it through.
export function trace(text) {
  if (process.env.RDK_E2E_TRACE) process.stderr.write(`[e2e +${((Date.now() - started) / 1000).toFixed(1)}s] ${text}\n`);
}

// Settles like `promise`, or rejects after `ms` naming `what`.
export function within(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${ms} ms: ${what}`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// Polls `probe` until it returns a truthy value, which is returned. A probe that
// does not settle counts against the same deadline.
export async function waitFor(probe, { timeout = 30000, interval = 100, what = "condition" } = {}) {
  trace(`waiting for ${what}`);
  const deadline = Date.now() + timeout;
  const cut = Symbol("cut");
  let last = "a probe that did not settle";
  for (;;) {
    let timer;
    const expired = new Promise((resolve) => (timer = setTimeout(resolve, Math.max(deadline - Date.now(), 0), cut)));
    const outcome = await Promise.race([Promise.resolve().then(probe), expired])
      .catch((error) => error)
      .finally(() => clearTimeout(timer));
    if (outcome && outcome !== cut && !(outcome instanceof Error)) return outcome;
    if (outcome !== cut) last = outcome;
    if (Date.now() > deadline || outcome === cut) throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await new Promise((resolve) => setTimeout(resolve, interval));
  }
}

function readLine(stream, what, timeout = 15000) {
  const line = new Promise((resolve, reject) => {
    let text = "";
    stream.on("data", (chunk) => {
      text += chunk;
      const end = text.indexOf("\n");
      if (end >= 0) resolve(text.slice(0, end).trim());
    });
    stream.on("end", () => reject(new Error(`${what} ended before its first line`)));
  });
  return within(line, timeout, `the first line of ${what}`);
}

// Runs a short-lived tool to its end: its stdout, or an error with its stderr.
// A tool still running after `timeout` is killed and reported. `input` goes to its stdin.
export async function runTool(command, args, { env = process.env, timeout = 20000, input } = {}) {
  const child = spawn(command, args, { env, stdio: [input === undefined ? "ignore" : "pipe", "pipe", "pipe"] });
  if (input !== undefined) child.stdin.end(input);
  let out = "";
  let err = "";
  child.stdout.on("data", (chunk) => (out += chunk));
  child.stderr.on("data", (chunk) => (err += chunk));
  const what = `${command} ${args.join(" ")}`;
  try {
    const [code] = await within(once(child, "exit"), timeout, what).catch((error) => {
      throw new Error(`${error.message} (stderr: ${err.trim() || "nothing"})`);
    });
    if (code !== 0) throw new Error(`${what} failed with ${code}: ${err.trim()}`);
    return out;
  } finally {
    await endTree(child);
  }
}

function childrenOf(pid) {
  const found = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === pid) found.push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

// The process and all its descendants, deepest first.
export function processTree(pid) {
  const all = [];
  for (const child of childrenOf(pid)) all.push(...processTree(child));
  all.push(pid);
  return all;
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

async function ended(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  await once(child, "exit");
}

// Ends a started child and everything below it.
export async function endTree(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const pids = processTree(child.pid);
  for (const pid of pids) {
    try {
      process.kill(pid, "SIGTERM");
    } catch {}
  }
  trace(`ending ${child.spawnfile} ${child.pid} (${pids.length} processes)`);
  const gone = await Promise.race([
    ended(child).then(() => true),
    new Promise((resolve) => setTimeout(() => resolve(false), 3000)),
  ]);
  for (const pid of pids) {
    if (!gone || alive(pid)) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {}
    }
  }
  await ended(child);
}

// Which display server the tests run on: "x11" (Xvfb, the default) or "wayland"
// (a headless weston), from RDK_E2E_DISPLAY.
export const displayServer = process.env.RDK_E2E_DISPLAY === "wayland" ? "wayland" : "x11";

// A private display: `env` holds what a client needs to reach it. At `scale` 2 the desktop
// doubles its pixels: GDK_SCALE on X11, the output's scale on Wayland.
export function startDisplay({ scale = 1 } = {}) {
  return displayServer === "wayland" ? startWeston(scale) : startXvfb(scale);
}

// Adds `cookie` for `display` to the authority file `file` (made 0600 by xauth); the cookie
// goes through stdin, never on a command line that every user can read.
function addXCookie(file, display, cookie) {
  return runTool("xauth", ["-q", "-f", file, "source", "-"], { input: `add ${display} . ${cookie}\n` });
}

// Xvfb in access-controlled mode: a client needs the cookie in XAUTHORITY, which lies in a
// folder of this user's, so no other local user reaches the display. Xvfb takes every cookie
// of its file whatever display it names; clients look theirs up by the display's number, which
// is known once Xvfb runs.
async function startXvfb(scale) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "rdk-e2e-x11-"));
  const authority = path.join(folder, "Xauthority");
  const cookie = crypto.randomBytes(16).toString("hex");
  let xvfb;
  try {
    await addXCookie(authority, ":0", cookie);
    xvfb = spawn(
      "Xvfb",
      ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-auth", authority],
      { stdio: ["ignore", "ignore", "ignore", "pipe"] },
    );
    xvfb.on("exit", () => fs.rmSync(folder, { recursive: true, force: true }));
    const number = await readLine(xvfb.stdio[3], "Xvfb");
    await addXCookie(authority, `:${number}`, cookie);
    trace(`display :${number}`);
    const scaled = scale === 1 ? {} : { GDK_SCALE: String(scale) };
    return { env: { DISPLAY: `:${number}`, XAUTHORITY: authority, GDK_BACKEND: "x11", ...scaled }, process: xvfb };
  } catch (error) {
    if (xvfb) await endTree(xvfb);
    else fs.rmSync(folder, { recursive: true, force: true });
    throw error;
  }
}

// Weston with its headless backend, in a runtime folder of its own; clients reach it
// by the socket's full path. It has no seat (no keyboard or pointer) and no
// xdg-activation, which shapes what the Wayland runs can check (pressKeysIn). As on a
// Wayland desktop, X11 programs run through Xwayland (DISPLAY); the app is told to use
// Wayland. Weston starts Xwayland without access control, so its configuration names a
// wrapper that adds the cookie file, as startXvfb does for Xvfb.
async function startWeston(scale) {
  const runtime = fs.mkdtempSync(path.join(os.tmpdir(), "rdk-e2e-wayland-"));
  const authority = path.join(runtime, "Xauthority");
  const cookie = crypto.randomBytes(16).toString("hex");
  const xwayland = path.join(runtime, "xwayland-with-cookie");
  fs.writeFileSync(xwayland, `#!/bin/sh\nexec Xwayland "$@" -auth '${authority}'\n`, { mode: 0o700 });
  fs.writeFileSync(path.join(runtime, "weston.ini"), `[xwayland]\npath=${xwayland}\n`);
  try {
    await addXCookie(authority, ":0", cookie);
  } catch (error) {
    fs.rmSync(runtime, { recursive: true, force: true });
    throw error;
  }
  const weston = spawn(
    "weston",
    ["--backend=headless-backend.so", "--socket=wayland-0", "--width=1600", "--height=1000", "--idle-time=0", `--config=${path.join(runtime, "weston.ini")}`, `--scale=${scale}`, "--xwayland"],
    { env: { PATH: process.env.PATH, XDG_RUNTIME_DIR: runtime }, stdio: ["ignore", "ignore", "pipe"] },
  );
  let said = "";
  weston.stderr.on("data", (chunk) => (said += chunk));
  weston.on("exit", () => fs.rmSync(runtime, { recursive: true, force: true }));
  const socket = path.join(runtime, "wayland-0");
  try {
    // Weston's desktop shell is its own client: once it runs, the compositor serves.
    const ready = () => /launching '.*weston-desktop-shell'/.test(said) && /xserver listening/.test(said);
    await waitFor(() => weston.exitCode === null && fs.existsSync(socket) && ready(), {
      what: "weston",
      timeout: 15000,
    });
    const x = said.match(/xserver listening on display (:\d+)/)?.[1];
    if (!x) throw new Error("weston started no Xwayland");
    await addXCookie(authority, x, cookie);
    // Weston starts Xwayland at the first X client; one that finds no server yet (as
    // notification-daemon does) crashes. A first client here waits for it.
    const xEnv = { PATH: process.env.PATH, DISPLAY: x, XAUTHORITY: authority };
    await waitFor(() => runTool("xdotool", ["getdisplaygeometry"], { env: xEnv }), {
      what: "Xwayland",
      timeout: 30000,
    });
    trace(`wayland display ${socket}, Xwayland ${x}`);
    return { env: { WAYLAND_DISPLAY: socket, DISPLAY: x, XAUTHORITY: authority, GDK_BACKEND: "wayland" }, process: weston };
  } catch (error) {
    await endTree(weston);
    throw new Error(`${error.message} (weston said: ${said.trim().split("\n").slice(-3).join(" | ")})`);
  }
}

export async function startBus(env) {
  const bus = spawn("dbus-daemon", ["--session", "--nofork", "--nopidfile", "--print-address=1"], {
    env,
    stdio: ["ignore", "pipe", "ignore"],
  });
  try {
    const address = await readLine(bus.stdout, "dbus-daemon");
    trace(`session bus ${address}`);
    return { address, process: bus };
  } catch (error) {
    await endTree(bus);
    throw error;
  }
}

// A temporary HOME for one app run.
export function makeHome() {
  return fs.mkdtempSync(path.join(os.tmpdir(), "rdk-e2e-home-"));
}

// Node.js 22 from tools/manager (the manager stand-in needs 22 or later).
export const node22 = path.join(checkout, "tools", "manager", "node_modules", ".bin", "node");

// The daemon stand-in on a free port, with its token in `home` where the app looks.
export async function startDaemon(home, args = []) {
  const script = path.join(checkout, "tools", "daemon", "roamdesk-daemon.js");
  const tokenFile = path.join(home, ".roamdesk", "v2", "api-token");
  const child = spawn(process.execPath, [script, "--port", "0", "--token-file", tokenFile, ...args], {
    env: { ...process.env, HOME: home },
    stdio: ["ignore", "pipe", "ignore"],
  });
  const line = await readLine(child.stdout, "the daemon stand-in").catch((error) => error.message);
  const port = Number(line.match(/:(\d+)$/)?.[1]);
  if (!port) {
    await endTree(child);
    throw new Error(`daemon stand-in said: ${line}`);
  }
  return { port, process: child, stop: () => endTree(child) };
}

// The account backend stand-in on a free port (`args` such as "--user", "--ticket-ttl").
// `request` calls its API with the publishable key and its own routes (redeem, request log)
// with the control secret (`controlSecret`) it wrote to a temporary file.
export async function startBackend(args = [], key = "sb_publishable_e2e_tests_key_00000000000000000") {
  const script = path.join(checkout, "tools", "backend", "roamdesk-backend.js");
  const secretDir = fs.mkdtempSync(path.join(os.tmpdir(), "rdk-e2e-backend-"));
  const secretFile = path.join(secretDir, "control-secret");
  const child = spawn(process.execPath, [script, "--port", "0", "--key", key, "--control-secret-file", secretFile, ...args], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const stop = async () => {
    await endTree(child);
    fs.rmSync(secretDir, { recursive: true, force: true });
  };
  // The embedded database takes seconds to start, many more on a busy machine.
  const line = await readLine(child.stdout, "the backend stand-in", 120000).catch((error) => error.message);
  const url = line.match(/(http:\/\/127\.0\.0\.1:\d+)$/)?.[1];
  if (!url) {
    await stop();
    throw new Error(`backend stand-in said: ${line}`);
  }
  const controlSecret = fs.readFileSync(secretFile, "utf8").trim();
  const request = async (method, route, body) => {
    const response = await fetch(url + route, {
      method,
      headers: { apikey: key, "x-stand-in-secret": controlSecret, "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(10000),
    });
    return { status: response.status, body: await response.json() };
  };
  return { url, key, controlSecret, request, process: child, stop };
}

// The environment that points an app at the daemon and backend stand-ins, with the manager run by
// Node.js 22 and the workbench on a free port.
export function standInEnv(daemon, backend) {
  return {
    RDK_DAEMON_PORT: String(daemon.port),
    ROAMDESK_NODE: node22,
    RDK_UI_PORT: "0",
    ROAMDESK_BACKEND_URL: backend.url,
    ROAMDESK_BACKEND_KEY: backend.key,
  };
}

// Stops a workbench the manager stand-in started for `home`.
export async function stopWorkbench(home) {
  const script = path.join(checkout, "tools", "manager", "app-tools", "roamdesk-ui-manager.js");
  await runTool(node22, [script, "stop"], { env: { ...process.env, HOME: home } });
}

class WebDriver {
  constructor(port) {
    this.base = `http://127.0.0.1:${port}`;
  }

  // Bounded beyond the driver's own limits (30 s for a script), so a driver or
  // browser that stops answering fails the step instead of stalling the run.
  async request(method, route, body, timeout = 45000) {
    const response = await fetch(this.base + route, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeout),
    }).catch((error) => {
      throw new Error(`${method} ${route}: ${error.name === "TimeoutError" ? `no answer within ${timeout} ms` : error.message}`);
    });
    const reply = await response.json();
    if (!response.ok) throw new Error(`${method} ${route}: ${reply.value?.error}: ${reply.value?.message}`);
    return reply.value;
  }

  session(route) {
    return `/session/${this.sessionId}${route}`;
  }

  async start(binary, args) {
    const value = await this.request("POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args } } },
    });
    this.sessionId = value.sessionId;
  }

  execute(script, args = []) {
    return this.request("POST", this.session("/execute/sync"), { script, args });
  }

  executeAsync(script, args = []) {
    return this.request("POST", this.session("/execute/async"), { script, args });
  }

  windowHandles() {
    return this.request("GET", this.session("/window/handles"));
  }

  currentWindow() {
    return this.request("GET", this.session("/window"));
  }

  switchTo(handle) {
    return this.request("POST", this.session("/window"), { handle });
  }

  async screenshot(file) {
    const png = await this.request("GET", this.session("/screenshot"));
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, Buffer.from(png, "base64"));
  }

  async keys(keys) {
    const actions = [];
    for (const key of keys) actions.push({ type: "keyDown", value: key });
    for (const key of [...keys].reverse()) actions.push({ type: "keyUp", value: key });
    await this.request("POST", this.session("/actions"), { actions: [{ type: "key", id: "keyboard", actions }] });
    await this.request("DELETE", this.session("/actions"));
  }

  async end() {
    if (this.sessionId) await this.request("DELETE", this.session(""), undefined, 10000).catch((error) => trace(error.message));
    this.sessionId = undefined;
  }
}

export const Keys = { ctrl: "\uE009", shift: "\uE008" };

// Starts the app with its own display, bus and HOME. Options:
//   env   extra environment for the app (e.g. RDK_DAEMON_PORT)
//   args  extra arguments for the app
//   home  an existing HOME to reuse (it is then not removed)
//   binary  another program to drive (default: the app)
//   beforeLaunch  async (env) => [child processes]: services to put on the app's bus
//           before it starts (ended with the app)
//   scale  the desktop's scale (startDisplay)
export async function startApp({ env = {}, args = [], home, binary = appBinary, beforeLaunch, scale } = {}) {
  const app = { children: [] };
  app.ownsHome = !home;
  app.home = home || makeHome();
  try {
    const display = await startDisplay({ scale });
    app.children.push(display.process);
    const baseEnv = {
      PATH: process.env.PATH,
      HOME: app.home,
      ...display.env,
      LANG: "C.UTF-8",
      NO_AT_BRIDGE: "1",
      XDG_RUNTIME_DIR: app.home,
    };
    const bus = await startBus(baseEnv);
    app.children.push(bus.process);
    app.env = { ...baseEnv, DBUS_SESSION_BUS_ADDRESS: bus.address, ...env };
    if (beforeLaunch) app.children.push(...(await beforeLaunch(app.env)));

    // WebKitWebDriver serves over TCP only, here on 127.0.0.1 alone; the session's id, which
    // every command names, is known to this process only. The inspector port it hands the
    // app (WEBKIT_INSPECTOR_SERVER, chosen by the driver) is TCP on 127.0.0.1 too, and WebKit
    // offers neither a unix socket nor a peer check for either.
    const driverPort = await freePort();
    const driver = spawn("WebKitWebDriver", [`--port=${driverPort}`, "--host=127.0.0.1"], {
      env: app.env,
      stdio: ["ignore", process.env.RDK_E2E_VERBOSE ? "inherit" : "ignore", process.env.RDK_E2E_VERBOSE ? "inherit" : "ignore"],
    });
    app.children.push(driver);
    app.driver = new WebDriver(driverPort);
    await waitFor(() => app.driver.request("GET", "/status").then((s) => s.ready), { what: "WebKitWebDriver" });
    // A driver that lost its port to another suite's has ended: the answer was not ours.
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended (${driver.exitCode}): port ${driverPort} taken`);
    trace(`starting a session of ${binary} ${args.join(" ")}`);
    await app.driver.start(binary, ["--automation", ...args]);
    app.pid = childrenOf(driver.pid)[0];
    trace(`app ${app.pid} in session ${app.driver.sessionId}`);
  } catch (error) {
    await stopApp(app);
    throw error;
  }
  return app;
}

// Ends the session, the app, the driver, the bus and the display; removes HOME
// when it was made here (unless `keepHome`).
export async function stopApp(app, { keepHome = false } = {}) {
  trace(`stopping app ${app.pid}`);
  if (app.driver) await app.driver.end();
  for (const child of [...app.children].reverse()) await endTree(child);
  app.children = [];
  if (app.ownsHome && !keepHome) fs.rmSync(app.home, { recursive: true, force: true });
}

// Calls window.roamdesk.invoke in the main window: {ok, value} or {ok: false, error}.
export function invoke(app, command, args) {
  return app.driver.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.roamdesk.invoke(arguments[0], arguments[1]).then(
       (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
    [command, args === undefined ? {} : args],
  );
}

// Runs the app binary in the app's environment, without automation; `whileRunning`
// gets the child and may act on it. Resolves with the exit code.
// A failure names how the app fared and what it said on stderr.
export async function launchAgain(app, args = [], whileRunning = async () => {}) {
  const child = spawn(appBinary, args, { env: app.env, stdio: ["ignore", "ignore", "pipe"] });
  let said = "";
  child.stderr.on("data", (chunk) => (said += chunk));
  const exited = once(child, "exit");
  const launchedAt = Date.now();
  let lived;
  child.on("exit", () => (lived = Date.now() - launchedAt));
  trace(`launched ${appBinary} ${args.join(" ")} as ${child.pid}`);
  try {
    await whileRunning(child);
    const [code] = await within(exited, 20000, "the app to end");
    return code;
  } catch (error) {
    const fate = lived === undefined ? "still running" : `ended (${child.exitCode ?? child.signalCode}) after ${lived} ms`;
    error.message += ` [app ${child.pid}: ${fate}; stderr: ${said.trim() || "(nothing)"}]`;
    throw error;
  } finally {
    await endTree(child);
  }
}

// Runs xdotool against the app's display (X events through XTEST, as a user's keys).
export async function xdotool(app, args) {
  return (await runTool("xdotool", args, { env: app.env, timeout: 5000 })).trim();
}

// Presses keys (xdotool syntax, e.g. "ctrl+w") in the visible window titled `title`.
// On X11 they come through XTEST, as a user's keys. Headless weston has no seat to type
// on, so on Wayland a window's shortcut runs the action it is bound to and other keys go
// to the page (pressKeysWithoutKeyboard).
export function pressKeysIn(app, title, keys) {
  return displayServer === "wayland" ? pressKeysWithoutKeyboard(app, title, keys) : pressKeysThroughX(app, title, keys);
}

// Waits for the window, focuses it until it has the focus, then types once through
// XTEST. Never a chained "search --sync ... windowfocus --sync key": its keys go to
// the window by XSendEvent, so keys that end the app fail the release (BadWindow),
// and a retry then waits without limit for a window that is gone.
async function pressKeysThroughX(app, title, keys) {
  const window = await waitFor(
    async () => (await xdotool(app, ["search", "--onlyvisible", "--name", `^${title}$`])).split("\n")[0],
    { what: `a visible window titled ${title}`, timeout: 15000 },
  );
  await waitFor(
    async () => {
      await xdotool(app, ["windowfocus", window]);
      return (await xdotool(app, ["getwindowfocus"])) === window;
    },
    { what: `the focus in ${title}`, timeout: 15000 },
  );
  trace(`pressing ${keys} in ${title} (${window})`);
  await xdotool(app, ["key", keys]);
}

// The windows' shortcuts and the window actions they run (src/gtk/gtk_window_keys.cpp).
const shortcuts = {
  main: { "ctrl+w": "hide-main", "ctrl+q": "quit-main" },
  workbench: { "ctrl+shift+w": "hide-workbench", "ctrl+shift+q": "quit-workbench" },
};

async function pressKeysWithoutKeyboard(app, title, keys) {
  const action = shortcuts[title === "Roamdesk" ? "main" : "workbench"][keys];
  if (action) {
    trace(`running ${action} for ${keys} in ${title}`);
    await activateWindowAction(app, action);
    return;
  }
  // WebKit's automation hands keys to the page of the window whose page is so titled,
  // not to the window's toolkit (its shortcuts never see them).
  const previous = await app.driver.currentWindow();
  const titled = async () => {
    for (const handle of await app.driver.windowHandles()) {
      await app.driver.switchTo(handle);
      if ((await app.driver.execute("return document.visibilityState === 'visible' && document.title")) === title) return handle;
    }
  };
  const handle = await waitFor(titled, { what: `a visible window titled ${title}`, timeout: 15000 });
  trace(`pressing ${keys} in ${title} (${handle})`);
  await app.driver.keys(keys.split("+").map((key) => Keys[key] ?? key));
  await app.driver.switchTo(previous);
}

// Runs a window action of the app over D-Bus (org.gtk.Actions of its application
// windows, /io/roamdesk/app/v2/window/{1, 2, …}): the window that has it.
async function activateWindowAction(app, action) {
  const call = (id, method, args) =>
    runTool("gdbus", ["call", "--session", "--timeout", "10", "--dest", "io.roamdesk.app.v2", "--object-path",
      `/io/roamdesk/app/v2/window/${id}`, "--method", `org.gtk.Actions.${method}`, "--", ...args], { env: app.env });
  for (let id = 1; id <= 8; id++) {
    const listed = await call(id, "List", []).catch(() => "");
    if (listed.includes(`'${action}'`)) {
      await call(id, "Activate", [action, "[]", "{}"]);
      return;
    }
  }
  throw new Error(`no window of the app has the action ${action}`);
}

// The tray menu as the app exports it over D-Bus (what a panel applet shows):
// [{id, label, enabled, separator}], top to bottom.
const menuPath = "/org/ayatana/NotificationItem/main_tray/Menu";

function gdbus(app, method, path, args) {
  const call = ["call", "--session", "--timeout", "10", "--dest", "io.roamdesk.app.v2", "--object-path", path];
  return runTool("gdbus", [...call, "--method", method, "--", ...args], { env: app.env });
}

export async function trayMenu(app) {
  const layout = await gdbus(app, "com.canonical.dbusmenu.GetLayout", menuPath, ["0", "-1", "@as []"]);
  const items = [];
  for (const match of layout.matchAll(/<\((\d+), \{((?:[^{}]|\[[^\]]*\])*)\}, @av \[\]\)>/g)) {
    const properties = match[2];
    items.push({
      id: Number(match[1]),
      label: properties.match(/'label': <'([^']*)'>/)?.[1] ?? "",
      enabled: !/'enabled': <false>/.test(properties),
      separator: /'type': <'separator'>/.test(properties),
    });
  }
  return items;
}

// Chooses the tray menu item with this label, as a click in the applet does.
export async function chooseTrayItem(app, label) {
  const item = (await trayMenu(app)).find((i) => i.label === label);
  if (!item) throw new Error(`no tray item ${label}`);
  await gdbus(app, "com.canonical.dbusmenu.Event", menuPath, [String(item.id), "clicked", "<0>", "0"]);
}

// "Active" when the tray icon is shown, "Passive" when hidden.
export async function trayStatus(app) {
  const out = await gdbus(app, "org.freedesktop.DBus.Properties.Get", "/org/ayatana/NotificationItem/main_tray", [
    "org.kde.StatusNotifierItem",
    "Status",
  ]);
  return out.match(/'(\w+)'/)[1];
}

export const artifactsDir = process.env.RDK_ARTIFACTS_DIR || path.join(path.dirname(appBinary), "artifacts", "e2e");
