// The demo, after scripts/demo.sh has built the app: the stand-ins and the app in a HOME
// of its own (<build>/artifacts/demo/home). With a display the app runs until you quit it.
// Without one it runs under a virtual display, walks through the app as a user would and
// saves screenshots to <build>/artifacts/demo/. The display, the session bus and the
// stand-ins are started as the end-to-end tests start them.
//   node scripts/demo.mjs <build folder> [app arguments]
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { once } from "node:events";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

import {
  chooseTrayItem,
  endTree,
  freePort,
  node22,
  runTool,
  startBackend,
  startBus,
  startDaemon,
  startDisplay,
  stopWorkbench,
  trayMenu,
  waitFor,
  xdotool,
} from "../tests/e2e/harness.mjs";

const [buildDir, ...appArgs] = process.argv.slice(2);
const out = path.resolve(buildDir, "artifacts", "demo");
const home = path.join(out, "home");
fs.rmSync(home, { recursive: true, force: true });
fs.mkdirSync(home, { recursive: true });

// Everything the app, GTK, WebKit and the stand-ins write stays below the demo's own HOME,
// also what follows the caller's XDG base directories (the autostart entry, caches).
Object.assign(process.env, {
  HOME: home,
  NO_AT_BRIDGE: "1",
  XDG_CONFIG_HOME: path.join(home, ".config"),
  XDG_DATA_HOME: path.join(home, ".local", "share"),
  XDG_CACHE_HOME: path.join(home, ".cache"),
  XDG_STATE_HOME: path.join(home, ".local", "state"),
  XDG_RUNTIME_DIR: home,
  ROAMDESK_NODE: node22,
});
// A model provider in the terminal's environment, unless the caller has one.
if (!process.env.ANTHROPIC_BASE_URL) {
  Object.assign(process.env, {
    ANTHROPIC_BASE_URL: "https://api.anthropic.example",
    ANTHROPIC_AUTH_TOKEN: "sk-ant-demo-0123456789abcdef",
  });
}

const say = (text) => console.log(`demo: ${text}`);
const started = [];
let webServer;

async function cleanUp() {
  await stopWorkbench(home).catch(() => {});
  for (const child of started.reverse()) await endTree(child);
  webServer?.close();
}

// A local web server for the workbench page to mount, on a free port.
async function startWebServer() {
  webServer = http.createServer((_, response) => response.end("<!doctype html><title>demo dev server</title>hello"));
  webServer.listen(0, "127.0.0.1");
  await once(webServer, "listening");
  return webServer.address().port;
}

// The display and the session bus: the caller's, or private ones when there is no display.
async function desktop(headless) {
  if (headless) {
    const display = await startDisplay();
    started.push(display.process);
    Object.assign(process.env, display.env);
  }
  if (headless || !process.env.DBUS_SESSION_BUS_ADDRESS) {
    const bus = await startBus(process.env);
    started.push(bus.process);
    process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  }
}

// The daemon stand-in (a phone on a direct path, finding the web server) and the account
// backend stand-in with a demo account (a fresh password each run), which the app reaches
// through its run-time override of the backend.
async function standIns(webPort) {
  const daemon = await startDaemon(home, ["--phone", "p2p", "--discover-ports", `3000,5173,8000,8080,8888,5432,6379,${webPort}`]);
  started.push(daemon.process);
  const email = "demo@roamdesk.test";
  const password = process.env.RDK_DEMO_PASSWORD || randomBytes(9).toString("base64url");
  const key = "sb_publishable_roamdesk_demo_key_0000000000000";
  const backend = await startBackend(["--user", `${email}:${password}`], key);
  started.push(backend.process);
  Object.assign(process.env, {
    RDK_DAEMON_PORT: String(daemon.port),
    RDK_UI_PORT: String(await freePort()),
    ROAMDESK_BACKEND_URL: backend.url,
    ROAMDESK_BACKEND_KEY: key,
  });
  // Its own routes (a phone's redemption) take the control secret.
  const secretFile = path.join(home, ".backend-control-secret");
  fs.writeFileSync(secretFile, backend.controlSecret, { mode: 0o600 });
  say(`daemon stand-in on 127.0.0.1:${daemon.port}, workbench on port ${process.env.RDK_UI_PORT}, HOME=${home}`);
  say(`account backend stand-in on ${backend.url} (its own routes take X-Stand-In-Secret from ${secretFile})`);
  say(`sign in (设置 → 账号, or the form on the home page) with ${email} / ${password}`);
  return { daemonPort: daemon.port, backend, email, password };
}

async function daemonRequest(port, method, route, body) {
  const token = fs.readFileSync(path.join(home, ".roamdesk", "v2", "api-token"), "utf8").trim();
  const response = await fetch(`http://127.0.0.1:${port}${route}`, {
    method,
    headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
    body: body && JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${method} ${route}: ${response.status}`);
  return response.json();
}

// What a user sees, read off the virtual display.
function screen() {
  const app = { env: process.env };
  const probe = path.join(out, ".probe.png");
  const capture = (window, file) => runTool("import", ["-window", window, file]);
  const same = (a, b) => runTool("compare", ["-metric", "AE", a, b, "null:"]).then(() => true, () => false);
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  return {
    x: (args) => xdotool(app, args),
    tray: () => trayMenu(app),
    choose: (label) => chooseTrayItem(app, label),
    // The window shows more than its background.
    async painted(window) {
      await capture(window, probe);
      return (await runTool("convert", [probe, "-format", "%[fx:standard_deviation>0.02]", "info:"])).trim() === "1";
    },
    // Saves the window once it has content.
    async shot(window, name, timeout = 30000) {
      await waitFor(() => this.painted(window), { what: `${name} painted`, timeout });
      fs.renameSync(probe, path.join(out, name));
      say(`saved ${path.join(out, name)}`);
    },
    // Saves the window once it looks the same `ms` apart and unlike the screenshot `unlike`.
    async settled(window, name, unlike, ms = 1000) {
      const file = path.join(out, name);
      const probe2 = path.join(out, ".probe2.png");
      await waitFor(
        async () => {
          await capture(window, probe);
          await pause(ms);
          await capture(window, probe2);
          return (await same(probe, probe2)) && !(await same(probe2, path.join(out, unlike)));
        },
        { what: `${name} settled`, timeout: 60000, interval: 200 },
      );
      fs.renameSync(probe2, file);
      say(`saved ${file}`);
    },
    // The text of a QR code in the window, as a phone camera reads it.
    async qrCode(window) {
      await capture(window, probe);
      return (await runTool("zbarimg", ["--raw", "-q", probe])).trim();
    },
    probe,
  };
}

async function walkThrough(appExited, { daemonPort, backend, email, password }, webPort) {
  const s = screen();
  const enabled = async (label) => (await s.tray()).some((item) => item.label === label && item.enabled);
  const main = await waitFor(async () => (await s.x(["search", "--onlyvisible", "--name", "^Roamdesk$"])).split("\n")[0], {
    what: "the main window",
    timeout: 60000,
  });
  fs.copyFileSync(path.join(home, ".cache", "io.roamdesk.app.v2", "icons", "roamdesk-tray.png"), path.join(out, "tray-icon.png"));

  // Connected through the daemon stand-in (the panel may have connected by itself already).
  if (await enabled("连接")) await s.choose("连接");
  await waitFor(() => enabled("断开"), { what: "断开 in the tray", timeout: 60000 });
  await s.shot(main, "main-window.png");

  // The workbench page: the web server mounted through the daemon (what the page's 挂载 does),
  // then the tab 工作台 chosen from the keyboard (Tab reaches the chosen tab, the arrow the next one).
  await daemonRequest(daemonPort, "POST", "/services/mount", { name: `localhost:${webPort}`, localPort: webPort, externalPort: null });
  await s.x(["windowfocus", main]);
  await s.x(["key", "Tab", "Right"]);
  await s.settled(main, "workbench-page.png", "main-window.png");

  // The account card signed out, then signed in from the keyboard with the demo account: the
  // tab 设置, then Tab into the e-mail field, the password, Enter. Signed in, the daemon is bound.
  await s.x(["windowfocus", main]);
  await s.x(["mousemove", "--window", main, "400", "22", "click", "1"]);
  await s.settled(main, "account-signed-out.png", "workbench-page.png");
  await s.x(["key", "Tab"]);
  // Typed text goes after "--": a password may begin with "-" (one in 64 of the fresh ones).
  await s.x(["type", "--", email]);
  await s.x(["key", "Tab"]);
  await s.x(["type", "--", password]);
  await s.x(["key", "Return"]);
  await waitFor(async () => (await daemonRequest(daemonPort, "GET", "/status")).network?.authBound, { what: "the daemon bound" });
  await s.settled(main, "account-signed-in.png", "account-signed-out.png", 2000);
  say(`the daemon is bound to ${email}`);

  // The home page's login QR code, read off the screen; the phone then redeems its ticket
  // through the backend stand-in and the panel reports its arrival.
  // The tab 主页, then the wheel down to the code (End on a tab would choose the last tab). The
  // wheel turns before each look: the page grows when the code arrives, after the first turn.
  await s.x(["mousemove", "--window", main, "80", "22", "click", "1"]);
  const scrolledCode = async () => {
    await s.x(["mousemove", "--window", main, "240", "400", "click", "--repeat", "15", "5"]);
    return s.qrCode(main);
  };
  const url = await waitFor(scrolledCode, { what: "the login QR code", timeout: 60000 });
  fs.renameSync(s.probe, path.join(out, "login-qr.png"));
  say(`saved ${path.join(out, "login-qr.png")}, which reads ${url}`);
  const ticket = new URL(url).searchParams.get("t");
  const redeemed = await backend.request("POST", "/stand-in/redeem", { ticket, label: "iPhone 15" });
  if (redeemed.status >= 400) throw new Error(`the redemption failed: ${JSON.stringify(redeemed.body)}`);
  await waitFor(() => s.qrCode(main).then(() => false, () => true), { what: "the code gone" });
  fs.renameSync(s.probe, path.join(out, "phone-joined.png"));
  say(`saved ${path.join(out, "phone-joined.png")} (📱 iPhone 15 已接入)`);

  // 打开工作台 from the tray: the workbench starts and opens signed in. A window of the app
  // that shows only for a moment (the first mapping may be one) is looked for again.
  await s.choose("打开工作台");
  const consoleWindow = async () => {
    const windows = (await s.x(["search", "--onlyvisible", "--classname", "^io\\.roamdesk\\.app\\.v2$"])).split("\n");
    const other = windows.find((window) => window !== main);
    return other && (await s.painted(other)) && other;
  };
  await waitFor(consoleWindow, { what: "the workbench window painted", timeout: 90000 });
  fs.renameSync(s.probe, path.join(out, "console-window.png"));
  say(`saved ${path.join(out, "console-window.png")}`);
  const labels = (await s.tray()).filter((item) => !item.separator).map((item) => item.label);
  fs.writeFileSync(path.join(out, "tray-menu.txt"), labels.join("\n") + "\n");
  await runTool("import", ["-window", "root", path.join(out, "screen.png")]);
  say(`tray menu now: ${labels.join("|")}`);

  await s.choose("退出");
  const [code] = await appExited;
  if (code !== 0) throw new Error(`the app ended with status ${code}`);
  say("the app ended with status 0 (tray 退出)");
}

async function main() {
  const headless = !process.env.DISPLAY;
  await desktop(headless);
  const webPort = await startWebServer();
  const standIn = await standIns(webPort);
  const app = spawn(path.join(path.resolve(buildDir), "roamdesk"), appArgs, { stdio: "inherit" });
  started.push(app);
  const appExited = once(app, "exit");
  if (!headless) {
    const [code] = await appExited;
    return code ?? 1;
  }
  await walkThrough(appExited, standIn, webPort);
  return 0;
}

// Ctrl+C in the terminal reaches the app and the stand-ins too: this process outlives
// them to clean up.
process.on("SIGINT", () => {});
let status = 1;
try {
  status = await main();
} catch (error) {
  console.error(`demo: ${error.message}`);
} finally {
  fs.rmSync(path.join(out, ".probe.png"), { force: true });
  await cleanUp();
}
process.exit(status);
