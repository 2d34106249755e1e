// The app on desktops with and without a tray host, and its desktop notifications,
// read from a real notification server on the app's private bus.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import {
  artifactsDir,
  displayServer,
  freePort,
  invoke,
  launchAgain,
  makeHome,
  pressKeysIn,
  runTool,
  startApp,
  startDaemon,
  stopApp,
  trayMenu,
  waitFor,
  xdotool,
} from "./harness.mjs";
import { startNotificationServer, startTrayWatcher } from "./desktop_services.mjs";

const trayHint = {
  title: "Roamdesk 仍在运行",
  body: "这个桌面没有托盘图标。在应用列表中再次打开 Roamdesk，即可回到主面板。",
};
const visibility = (app) => app.driver.execute("return document.visibilityState");
const titles = (server) => server.sent().map((notice) => notice.title);

async function hideMainWindow(app) {
  await pressKeysIn(app, "Roamdesk", "ctrl+w");
  await waitFor(async () => (await visibility(app)) === "hidden", { what: "the window to hide" });
}

async function showMainWindow(app) {
  assert.equal(await launchAgain(app), 0);
  await waitFor(async () => (await visibility(app)) === "visible", { what: "the window to come back" });
}

async function noticeArrives(server, title) {
  return waitFor(() => server.sent().find((notice) => notice.title === title), { what: `the notice ${title}` });
}

test("without a tray host, a launch at login shows the main window and the first hide says how to get back", async () => {
  let server;
  const app = await startApp({
    args: ["--autostart"],
    env: { RDK_DAEMON_PORT: String(await freePort()) },
    beforeLaunch: async (env) => {
      server = await startNotificationServer(env);
      return server.children;
    },
  });
  try {
    await waitFor(async () => (await visibility(app)) === "visible", { what: "the main window to show" });
    await hideMainWindow(app);
    const notice = await noticeArrives(server, trayHint.title);
    assert.deepEqual(notice, { app: "Roamdesk", icon: "", ...trayHint });

    await showMainWindow(app);
    await hideMainWindow(app);
    // A later notice marks the point by which a second hint would have been sent.
    await waitFor(async () => (await trayMenu(app))[0]?.label === "状态：daemon 未连接", { what: "the panel's push" });
    await invoke(app, "update_tray", { state: "relay", statusText: "TURN 中转", connected: true, daemonOk: true });
    await noticeArrives(server, "手机已接入");
    assert.deepEqual(titles(server), [trayHint.title, "手机已接入"]);
  } finally {
    await stopApp(app);
  }
});

test("a tray host that arrives while the app runs is the way back; once it leaves, a hide says how to get back", async () => {
  let server;
  const app = await startApp({
    env: { RDK_DAEMON_PORT: String(await freePort()) },
    beforeLaunch: async (env) => {
      server = await startNotificationServer(env);
      return server.children;
    },
  });
  try {
    await waitFor(async () => (await visibility(app)) === "visible", { what: "the main window" });
    const watcher = await startTrayWatcher(app.env, { host: true });
    app.children.push(watcher.process);
    await watcher.hostIs(true);
    await hideMainWindow(app);
    await showMainWindow(app);

    const asked = watcher.lines.length;
    watcher.set(false);
    await watcher.hostIs(false, asked);
    await hideMainWindow(app);
    await noticeArrives(server, trayHint.title);
    // Notices leave the app in order: a hint from the first hide would come first.
    assert.deepEqual(titles(server), [trayHint.title]);
  } finally {
    await stopApp(app);
  }
});

test("a phone that joins while the main window is out of sight is announced once; the notice brings the window", async () => {
  const home = makeHome();
  const daemon = await startDaemon(home);
  const token = fs.readFileSync(path.join(home, ".roamdesk", "v2", "api-token"), "utf8").trim();
  const standIn = (route, body) =>
    fetch(`http://127.0.0.1:${daemon.port}${route}`, {
      method: body ? "POST" : "GET",
      headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
      body: body && JSON.stringify(body),
    }).then((reply) => reply.json());
  const trayStatusLine = async () => (await trayMenu(app))[0]?.label;
  let server;
  let app;
  try {
    app = await startApp({
      home,
      env: { RDK_DAEMON_PORT: String(daemon.port) },
      beforeLaunch: async (env) => {
        server = await startNotificationServer(env, { iconDir: process.env.RDK_APP_ICONS });
        const watcher = await startTrayWatcher(env, { host: true });
        return [...server.children, watcher.process];
      },
    });
    // The panel connects by itself at start-up; the stand-in has no phone yet.
    await waitFor(async () => (await trayStatusLine()) === "状态：已就绪，等待手机接入", { what: "the connected data plane" });

    // While the window is shown, the panel itself tells the user.
    await standIn("/stand-in/phone", { pairType: "p2p" });
    await waitFor(async () => (await trayStatusLine()) === "状态：P2P 直连", { what: "the phone over P2P" });
    await standIn("/stand-in/phone", { pairType: null });
    await waitFor(async () => (await trayStatusLine()) === "状态：已就绪，等待手机接入", { what: "the phone to leave" });

    await hideMainWindow(app);
    await standIn("/stand-in/phone", { pairType: "relay" });
    const notice = await noticeArrives(server, "手机已接入");
    assert.deepEqual(notice, { app: "Roamdesk", icon: "", title: "手机已接入", body: "连接方式：TURN 中转" });

    // Choosing the notice brings the window: a click on its bubble on X11; headless weston
    // has no pointer, so there the test runs the notice's action as a desktop's own
    // notification server does (org.gtk.Notifications activates the app's action).
    if (displayServer === "wayland") {
      await runTool("gdbus", ["call", "--session", "--dest", "io.roamdesk.app.v2", "--object-path", "/io/roamdesk/app/v2",
        "--method", "org.gtk.Actions.Activate", "show-main-window", "[]", "{}"], { env: app.env });
    } else {
      const bubble = await waitFor(
        async () => (await xdotool(app, ["search", "--onlyvisible", "--name", "^Notification$"])).split("\n")[0],
        { what: "the notification bubble" },
      );
      fs.mkdirSync(artifactsDir, { recursive: true });
      await runTool("import", ["-window", bubble, path.join(artifactsDir, "notification-phone.png")], { env: app.env });
      await xdotool(app, ["mousemove", "--window", bubble, "40", "40", "click", "1"]);
    }
    await waitFor(async () => (await visibility(app)) === "visible", { what: "the main window" });

    // Hidden again while the panel goes on pushing the same state: no more notices.
    await hideMainWindow(app);
    const served = (await standIn("/stand-in/stats")).requests;
    await waitFor(async () => (await standIn("/stand-in/stats")).requests >= served + 3, {
      what: "the panel's next polls",
      timeout: 30000,
    });
    assert.equal(await trayStatusLine(), "状态：TURN 中转");
    assert.deepEqual(titles(server), ["手机已接入"]);
  } finally {
    if (app) await stopApp(app);
    await daemon.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
});
