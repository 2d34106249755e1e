// The phone's link in notices and in the tray icon, through the real app: notices read from
// python3-dbusmock's notification server on the app's private bus, the tray item's image read
// over D-Bus, and the icon drawn by a real tray host (xfce4-panel's status tray).
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import {
  artifactsDir,
  makeHome,
  pressKeysIn,
  runTool,
  standInEnv,
  startApp,
  startBackend,
  startDaemon,
  stopApp,
  stopWorkbench,
  trace,
  trayMenu,
  waitFor,
} from "./harness.mjs";
import { startMockNotifications, startTrayWatcher } from "./desktop_services.mjs";
import { signInAtGate } from "./login_code.mjs";

const visibility = (app) => app.driver.execute("return document.visibilityState");
const click = (app, id) => app.driver.execute(`document.getElementById(${JSON.stringify(id)}).click()`);
const trayStatusLine = async (app) => (await trayMenu(app))[0]?.label;
const joined = (status) => ({ title: "手机已接入", body: `连接方式：${status}` });
const lost = (body) => ({ title: "手机连接已断开", body });

async function hideMainWindow(app) {
  await pressKeysIn(app, "Roamdesk", "ctrl+w");
  await waitFor(async () => (await visibility(app)) === "hidden", { what: "the window to hide" });
}

// The daemon stand-in with a phone that attaches over P2P once connected, and its own routes.
async function daemonWithPhone(home) {
  const daemon = await startDaemon(home, ["--phone", "p2p", "--attach-after", "300"]);
  const token = fs.readFileSync(path.join(home, ".roamdesk", "v2", "api-token"), "utf8").trim();
  daemon.phone = (pairType) =>
    fetch(`http://127.0.0.1:${daemon.port}/stand-in/phone`, {
      method: "POST",
      headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
      body: JSON.stringify({ pairType }),
    });
  daemon.served = async () =>
    (
      await fetch(`http://127.0.0.1:${daemon.port}/stand-in/stats`, { headers: { authorization: `Bearer ${token}` } })
    ).json();
  return daemon;
}

// The panel polls the daemon every 5 s: after three more polls, what was to be sent was sent.
async function afterPolls(daemon) {
  const served = (await daemon.served()).requests;
  await waitFor(async () => (await daemon.served()).requests >= served + 3, { what: "the panel's polls", timeout: 30000 });
}

// `backend`: the account backend stand-in the panel signs in to (none: the built-in one, unused).
async function withApp(run, { beforeLaunch, backend, home = makeHome() } = {}) {
  const daemon = await daemonWithPhone(home);
  let app;
  try {
    const env = backend ? standInEnv(daemon, backend) : { RDK_DAEMON_PORT: String(daemon.port) };
    app = await startApp({ home, env, beforeLaunch });
    await run(app, daemon);
  } finally {
    if (app) await stopApp(app);
    // The stand-ins' environment lets the manager start a workbench.
    if (backend) await stopWorkbench(home).catch((error) => trace(`workbench stop: ${error.message}`));
    await daemon.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
}

test("a link that drops by itself is told once, a drop the user asked for is not, and the switch silences both", async () => {
  let notices;
  const beforeLaunch = async (env) => {
    notices = await startMockNotifications(env);
    const watcher = await startTrayWatcher(env, { host: true });
    return [notices.process, watcher.process];
  };
  await withApp(
    async (app, daemon) => {
      // The panel connects by itself at start-up and the phone attaches.
      await waitFor(async () => (await trayStatusLine(app)) === "状态：P2P 直连", { what: "the phone over P2P" });
      await hideMainWindow(app);

      // The user's 断开, with the window hidden: the drop it causes is no news.
      await click(app, "btn-connect");
      await waitFor(async () => (await trayStatusLine(app)) === "状态：未连接", { what: "the disconnect" });
      await afterPolls(daemon);
      assert.deepEqual(await notices.sent(), []);

      await click(app, "btn-connect");
      await waitFor(async () => (await notices.sent()).length === 1, { what: "the phone to join again" });

      // The phone goes away by itself: one notice with the new status; it comes back and goes
      // again within 30 s: the joined notice as ever, no second lost one.
      await daemon.phone(null);
      await waitFor(async () => (await notices.sent()).length === 2, { what: "the lost notice" });
      await daemon.phone("p2p");
      await waitFor(async () => (await trayStatusLine(app)) === "状态：P2P 直连", { what: "the phone back" });
      await daemon.phone(null);
      await waitFor(async () => (await trayStatusLine(app)) === "状态：已就绪，等待手机接入", { what: "the flap" });
      await afterPolls(daemon);
      const sent = await notices.sent();
      assert.deepEqual(
        sent.map(({ title, body }) => ({ title, body })),
        [joined("P2P 直连"), lost("已就绪，等待手机接入"), joined("P2P 直连")],
      );

      // Choosing the lost notice brings the main window.
      await notices.choose(sent[1].id);
      await waitFor(async () => (await visibility(app)) === "visible", { what: "the main window" });

      // Off: no notice of either kind.
      await click(app, "notices-toggle");
      await waitFor(async () => JSON.parse(fs.readFileSync(path.join(app.home, ".roamdesk", "v2", "config.json"), "utf8"))
        .appSettings?.desktopNotices === false, { what: "the switch to be stored" });
      await hideMainWindow(app);
      await daemon.phone("p2p");
      await waitFor(async () => (await trayStatusLine(app)) === "状态：P2P 直连", { what: "the phone back" });
      await daemon.phone(null);
      await waitFor(async () => (await trayStatusLine(app)) === "状态：已就绪，等待手机接入", { what: "the phone gone" });
      await afterPolls(daemon);
      assert.equal((await notices.sent()).length, 3);
    },
    { beforeLaunch },
  );
});

test("the drop that follows a sign-out was asked for: no notice", async () => {
  const email = "ada@roamdesk.test";
  const password = "s3cret-pass";
  const backend = await startBackend(["--user", `${email}:${password}`]);
  let notices;
  // With a tray host: the first hide of a desktop without one would be a notice of its own.
  const beforeLaunch = async (env) => {
    notices = await startMockNotifications(env);
    const watcher = await startTrayWatcher(env, { host: true });
    return [notices.process, watcher.process];
  };
  try {
    await withApp(
      async (app, daemon) => {
        await signInAtGate(app, email, password, "登录");
        await waitFor(async () => (await trayStatusLine(app)) === "状态：P2P 直连", { what: "the phone over P2P" });
        const before = (await notices.sent()).length;

        await click(app, "btn-logout");
        await waitFor(() => app.driver.execute(`return !document.getElementById("auth-form").hidden`), { what: "the sign-out" });
        // The phone's session ended with the account's: its link drops a little later, while the
        // window is hidden.
        await hideMainWindow(app);
        await daemon.phone(null);
        await waitFor(async () => (await trayStatusLine(app)) === "状态：已就绪，等待手机接入", { what: "the phone gone" });
        await afterPolls(daemon);
        assert.equal((await notices.sent()).length, before);
      },
      { beforeLaunch, backend },
    );
  } finally {
    await backend.stop();
  }
});

// The tray item's image as a tray host reads it: its icon name and the folder it lies in.
async function trayImage(app) {
  const property = (name) =>
    runTool("gdbus", ["call", "--session", "--dest", "io.roamdesk.app.v2", "--object-path",
      "/org/ayatana/NotificationItem/main_tray", "--method", "org.freedesktop.DBus.Properties.Get",
      "org.kde.StatusNotifierItem", name], { env: app.env }).then((out) => out.match(/<'([^']*)'>/)[1]);
  return { name: await property("IconName"), dir: await property("IconThemePath") };
}

// The largest saturation of any pixel of the SVG drawn at `size` pixels (0: no colour at all).
async function saturation(svg, size) {
  const png = `${svg}.${size}.png`;
  await runTool("rsvg-convert", ["-w", String(size), "-h", String(size), "-o", png, svg]);
  return Number(await runTool("convert", [png, "-colorspace", "HSL", "-channel", "G", "-separate", "-format", "%[max]", "info:"]));
}

async function showsImage(app, name) {
  await waitFor(async () => (await trayImage(app)).name === name, { what: `the tray image ${name}` });
}

test("the tray icon shows the state in monochrome shapes only while its switch is on", async () => {
  const beforeLaunch = async (env) => [(await startTrayWatcher(env, { host: true })).process];
  await withApp(
    async (app, daemon) => {
      await waitFor(async () => (await trayStatusLine(app)) === "状态：P2P 直连", { what: "the phone over P2P" });
      await daemon.phone(null);
      await waitFor(async () => (await trayStatusLine(app)) === "状态：已就绪，等待手机接入", { what: "the phone gone" });
      assert.equal((await trayImage(app)).name, "roamdesk-tray", "off: the app's image whatever the state");

      await click(app, "tray-state-toggle");
      await showsImage(app, "roamdesk-tray-connecting-symbolic");
      await daemon.phone("p2p");
      await showsImage(app, "roamdesk-tray-connected-symbolic");
      await click(app, "btn-connect");
      await showsImage(app, "roamdesk-tray-offline-symbolic");

      const { dir } = await trayImage(app);
      const shapes = new Set();
      for (const state of ["connected", "connecting", "offline"]) {
        const svg = path.join(dir, `roamdesk-tray-${state}-symbolic.svg`);
        const text = fs.readFileSync(svg, "utf8");
        shapes.add(text.replace(/#[0-9a-f]{6}/g, ""));
        for (const colour of text.match(/#[0-9a-f]{6}/g)) assert.match(colour, /^#(..)\1\1$/, `${state}: grey only`);
        for (const size of [16, 22, 48]) assert.equal(await saturation(svg, size), 0, `${state} at ${size} px`);
      }
      assert.equal(shapes.size, 3, "each state has its own shape");

      await click(app, "tray-state-toggle");
      await showsImage(app, "roamdesk-tray");
      await click(app, "btn-connect");
      await waitFor(async () => (await trayStatusLine(app)) === "状态：P2P 直连", { what: "the phone back" });
      assert.equal((await trayImage(app)).name, "roamdesk-tray");
    },
    { beforeLaunch },
  );
});

// xfce4-panel with one panel along the top holding its status tray, which hosts
// StatusNotifier items; its settings come from the home, so it asks nothing at first start.
function xfcePanelSettings(home) {
  const dir = path.join(home, ".config", "xfce4", "xfconf", "xfce-perchannel-xml");
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(
    path.join(dir, "xfce4-panel.xml"),
    `<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
`,
  );
}

test("a real tray host shows the item, and its image follows the state", async () => {
  const home = makeHome();
  xfcePanelSettings(home);
  const beforeLaunch = async (env) => {
    const panel = spawn("xfce4-panel", ["--disable-wm-check"], { env, stdio: "ignore" });
    // The status tray registers as the StatusNotifier host before the app asks for one.
    await waitFor(
      async () => (await runTool("gdbus", ["call", "--session", "--dest", "org.kde.StatusNotifierWatcher", "--object-path",
        "/StatusNotifierWatcher", "--method", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
        "IsStatusNotifierHostRegistered"], { env }).catch(() => "")).includes("true"),
      { what: "xfce4-panel's status tray", timeout: 30000 },
    );
    return [panel];
  };
  await withApp(
    async (app, daemon) => {
      await waitFor(async () => (await trayStatusLine(app)) === "状态：P2P 直连", { what: "the phone over P2P" });
      const registered = await runTool("gdbus", ["call", "--session", "--dest", "org.kde.StatusNotifierWatcher",
        "--object-path", "/StatusNotifierWatcher", "--method", "org.freedesktop.DBus.Properties.Get",
        "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems"], { env: app.env });
      assert.match(registered, /NotificationItem\/main_tray/);

      // Without a window manager the main window stands over the panel.
      await hideMainWindow(app);
      fs.mkdirSync(artifactsDir, { recursive: true });
      const shots = [];
      const shoot = async (name) => {
        // Give the host a moment's worth of frames: wait until two shots in a row agree.
        const file = path.join(artifactsDir, `tray-host-${name}.png`);
        let previous = "";
        await waitFor(async () => {
          await runTool("import", ["-window", "root", "-crop", "1024x32+0+0", "+repage", file], { env: app.env });
          const now = fs.readFileSync(file).toString("base64");
          const same = now === previous;
          previous = now;
          return same;
        }, { what: `a steady panel (${name})`, interval: 500 });
        // The host drew something new for each image.
        assert.ok(!shots.includes(previous), `${name} looks like an earlier image`);
        shots.push(previous);
      };
      await shoot("brand");
      await click(app, "tray-state-toggle");
      await showsImage(app, "roamdesk-tray-connected-symbolic");
      await shoot("connected");
      await daemon.phone(null);
      await showsImage(app, "roamdesk-tray-connecting-symbolic");
      await shoot("connecting");
      await click(app, "btn-connect");
      await showsImage(app, "roamdesk-tray-offline-symbolic");
      await shoot("offline");
    },
    { beforeLaunch, home },
  );
});
