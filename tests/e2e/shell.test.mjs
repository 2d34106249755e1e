// The real app under a virtual display, driven through WebKitWebDriver.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  artifactsDir,
  freePort,
  invoke,
  launchAgain,
  endTree,
  pressKeysIn,
  chooseTrayItem,
  makeHome,
  node22,
  startDaemon,
  stopWorkbench,
  startApp,
  trayMenu,
  trayStatus,
  startBus,
  startDisplay,
  stopApp,
  waitFor,
  displayServer,
  appBinary,
  runTool,
  xdotool,
} from "./harness.mjs";
import { startTrayWatcher, watchActivations } from "./desktop_services.mjs";
import { startWorkbench } from "./workbench_server.mjs";

// Makes the fake browser the handler of web and mail links in `home` (for xdg-open).
function useFakeBrowser(home) {
  const script = path.join(path.dirname(new URL(import.meta.url).pathname), "fake_browser.sh");
  const applications = path.join(home, ".local", "share", "applications");
  fs.mkdirSync(applications, { recursive: true });
  fs.writeFileSync(
    path.join(applications, "rdk-fake-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Fake browser\nExec=${script} %u\n` +
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;\n",
  );
  fs.mkdirSync(path.join(home, ".config"), { recursive: true });
  const schemes = ["http", "https", "mailto", "tel"];
  fs.writeFileSync(
    path.join(home, ".config", "mimeapps.list"),
    "[Default Applications]\n" + schemes.map((s) => `x-scheme-handler/${s}=rdk-fake-browser.desktop\n`).join(""),
  );
}

const visibility = (app) => app.driver.execute("return document.visibilityState");

describe("main window", () => {
  let app;
  let opened;
  before(async () => {
    const home = makeHome();
    opened = path.join(home, "opened-urls");
    useFakeBrowser(home);
    // A daemon port where nothing listens keeps the panel's polls short.
    app = await startApp({ home, env: { RDK_DAEMON_PORT: String(await freePort()), RDK_E2E_OPENED: opened } });
    app.ownsHome = true;
  });
  after(() => stopApp(app));

  test("shows the panel from the embedded assets with its security policy", async () => {
    const page = await waitFor(
      () => app.driver.execute("return document.readyState === 'complete' && [location.href, document.title]"),
      { what: "the panel page" },
    );
    assert.deepEqual(page, ["roamdesk://app/index.html", "Roamdesk"]);
    const served = await app.driver.executeAsync(
      `const done = arguments[0];
       Promise.all(["/index.html", "/brand/motif.svg", "/no-such-file"].map((p) => fetch(p)))
         .then((rs) => done(rs.map((r) => [r.status, r.headers.get("content-type"), r.headers.get("content-security-policy")])))
         .catch((e) => done(String(e)));`,
    );
    assert.equal(served[0][0], 200);
    assert.match(served[0][1], /^text\/html/);
    assert.match(served[0][2], /script-src 'self';/);
    assert.match(served[0][2], /connect-src 'self' http:\/\/127\.0\.0\.1:19527 https:\/\/\*\.supabase\.co wss:\/\/\*\.supabase\.co;/);
    assert.deepEqual(served[1].slice(0, 2), [200, "image/svg+xml"]);
    assert.equal(served[2][0], 404);
    await app.driver.screenshot(path.join(artifactsDir, "main-window.png"));
  });

  test("blocks an injected inline script", async () => {
    const outcome = await app.driver.executeAsync(
      `const done = arguments[0];
       document.addEventListener("securitypolicyviolation", (e) => done(["violation", e.violatedDirective, window.injected]), { once: true });
       const script = document.createElement("script");
       script.textContent = "window.injected = 1;";
       document.head.appendChild(script);`,
    );
    assert.equal(outcome[0], "violation");
    assert.match(outcome[1], /^script-src/);
    assert.equal(outcome[2], null);
  });

  test("answers invoke, version and listen through the frozen page API", async () => {
    assert.equal(await app.driver.execute("return Object.isFrozen(window.roamdesk)"), true);
    assert.equal(await app.driver.execute("return window.roamdeskPlatform"), "linux");
    assert.equal(await app.driver.execute("return document.documentElement.dataset.platform"), "linux");
    await waitFor(() => app.driver.execute("return document.getElementById('about-app').textContent === 'Roamdesk Linux 2.0.0-beta.11'"), {
      what: "the Linux wording in the About card",
    });
    const settings = await invoke(app, "app_settings_get");
    assert.deepEqual(settings, { ok: true, value: { autostart: true, trayVisible: true, autoOpenConsole: true, desktopNotices: true, trayShowsState: false } });
    assert.deepEqual(await invoke(app, "Daemon_Status"), { ok: false, error: "Command Daemon_Status not found" });
    assert.deepEqual(await invoke(app, "update_tray", { state: "p2p", statusText: "P2P", connected: "true", daemonOk: true }), {
      ok: false,
      error: "invalid args `connected` for command `update_tray`: expected a boolean, found the string \"true\"",
    });
    assert.deepEqual(await invoke(app, "update_tray", { state: "p2p", statusText: "P2P", connected: true, daemonOk: true }), {
      ok: true,
      value: null,
    });
    const version = await app.driver.executeAsync("window.roamdesk.version().then(arguments[0])");
    assert.equal(version, "2.0.0-beta.11");
    const listener = await app.driver.executeAsync(
      "window.roamdesk.listen('tray-action', () => {}).then(arguments[0])",
    );
    assert.equal(typeof listener, "number");
    const refused = await app.driver.executeAsync(
      "window.roamdesk.openUrl('file:///etc/passwd').then(() => arguments[0]('opened'), arguments[0])",
    );
    assert.match(refused, /file:\/\/\/etc\/passwd/);
  });

  test("hands new-window links to the system's browser and stays on the panel", async () => {
    const clicks = await app.driver.execute(
      `const link = (href, target) => {
         const a = document.createElement("a");
         a.href = href;
         if (target) a.target = target;
         a.textContent = "link";
         document.body.appendChild(a);
         return a;
       };
       const click = (a, init) => {
         const event = new MouseEvent("click", Object.assign({ bubbles: true, cancelable: true, button: 0 }, init));
         a.dispatchEvent(event);
         return event.defaultPrevented;
       };
       return [
         click(link("https://roamdesk.io/blank", "_blank"), {}),
         click(link("mailto:help@roamdesk.io"), { ctrlKey: true }),
         click(link("https://roamdesk.io/meta", "_blank"), { metaKey: true }),
         click(link("ftp://roamdesk.io/", "_blank"), {}),
       ];`,
    );
    assert.deepEqual(clicks, [true, true, false, false]);
    await waitFor(() => fs.existsSync(opened) && fs.readFileSync(opened, "utf8").split("\n").length >= 3, {
      what: "the browser to be asked",
    });
    assert.deepEqual(fs.readFileSync(opened, "utf8").trim().split("\n").sort(), [
      "https://roamdesk.io/blank",
      "mailto:help@roamdesk.io",
    ]);
    assert.equal(await app.driver.execute("return location.href"), "roamdesk://app/index.html");
  });

  // CI runs as root: the private display and the driver must not serve another local user.
  test("another local user reaches neither the display nor the driver on another address", {
    skip: process.getuid() !== 0 && "needs root to act as another user",
  }, async () => {
    const asNobody = ["--reuid=65534", "--regid=65534", "--clear-groups", "env", `DISPLAY=${app.env.DISPLAY}`];
    const display = await runTool("setpriv", [...asNobody, "xdotool", "getdisplaygeometry"], {
      env: { PATH: process.env.PATH },
    }).then(() => "reached", (error) => error.message);
    assert.match(display, /Authorization required/);
    const driverPort = Number(new URL(app.driver.base).port);
    const onIpv6 = await fetch(`http://[::1]:${driverPort}/status`).then(() => "answered", () => "refused");
    assert.equal(onIpv6, "refused");
  });

  test("Ctrl+W hides the window and a second launch brings it back with the launcher's activation token", async () => {
    assert.equal(await visibility(app), "visible");
    await pressKeysIn(app, "Roamdesk", "ctrl+w");
    await waitFor(async () => (await visibility(app)) === "hidden", { what: "the window to hide" });
    // A Wayland launcher's token reaches the running app with the second launch, which
    // presents the window with it (xdg-activation).
    const activations = await watchActivations(app);
    try {
      assert.equal(await launchAgain({ ...app, env: { ...app.env, XDG_ACTIVATION_TOKEN: "launcher-token-1" } }), 0);
      await waitFor(async () => (await visibility(app)) === "visible", { what: "the window to come back" });
      await waitFor(() => /"activation-token"\s+variant\s+string "launcher-token-1"/.test(activations.text()), {
        what: "the token in the activation",
      });
    } finally {
      await endTree(activations.process);
    }
  });
});

describe("tray", () => {
  let app;
  let home;
  let daemon;
  before(async () => {
    home = makeHome();
    daemon = await startDaemon(home);
    // The workbench takes a free port itself: one picked here and handed over could be taken
    // by another process before the workbench listens.
    app = await startApp({
      home,
      env: { RDK_DAEMON_PORT: String(daemon.port), ROAMDESK_NODE: node22, RDK_UI_PORT: "0" },
    });
  });
  after(async () => {
    await stopApp(app);
    await daemon.stop();
    await stopWorkbench(home);
    fs.rmSync(home, { recursive: true, force: true });
  });

  const menu = async () => (await trayMenu(app)).map((i) => (i.separator ? "---" : `${i.label}${i.enabled ? "" : " (off)"}`));

  test("holds the menu items and shows the panel's daemon state", async () => {
    const items = await menu();
    assert.deepEqual(items.slice(4), ["打开工作台", "---", "打开主面板", "退出"]);
    assert.match(items[0], /^状态：.* \(off\)$/);
    // The stand-in reports a network with its data plane off, so the panel connects by itself
    // at start-up: 连接 off, 断开 on once it has (before that the menu shows the opposite).
    await waitFor(async () => (await menu()).slice(2, 4).join() === "连接 (off),断开", { what: "the panel's push" });
    assert.equal(await trayStatus(app), "Active");
  });

  test("shows what update_tray sends", async () => {
    // The panel pushes its own state with every poll: send until ours is the one shown.
    const args = { state: "p2p", statusText: "P2P 测试", connected: true, daemonOk: true };
    await waitFor(
      async () => {
        assert.deepEqual(await invoke(app, "update_tray", args), { ok: true, value: null });
        return (await menu()).slice(0, 4).join() === "状态：P2P 测试 (off),---,连接 (off),断开";
      },
      { what: "the status line" },
    );
  });

  test("打开工作台 opens the started workbench signed in", async () => {
    const main = await app.driver.currentWindow();
    // The panel's own start after its start-up connect first: the manager stand-in does not
    // serialise two starts, and both would take the same port.
    await waitFor(async () => (await app.driver.execute("return document.getElementById('cloud-state').textContent")) === "运行中 ✓", {
      what: "the panel's workbench start",
      timeout: 60000,
    });
    const workbenchPort = new URL(await app.driver.execute("return document.getElementById('local-url').textContent")).port;
    await chooseTrayItem(app, "打开工作台");
    const handle = await waitFor(async () => (await app.driver.windowHandles()).find((h) => h !== main), {
      what: "the console window",
      timeout: 60000,
    });
    await app.driver.switchTo(handle);
    try {
      // The auto-login URL redirects to the workbench's home page once the ticket matched; it was
      // loaded on the address where the workbench listens.
      await waitFor(async () => (await app.driver.execute("return location.href")) === `http://127.0.0.1:${workbenchPort}/`, {
        what: "the signed-in workbench",
        timeout: 30000,
      });
      assert.equal(await app.driver.execute("return typeof window.roamdesk"), "undefined");
      await app.driver.screenshot(path.join(artifactsDir, "console-from-tray.png"));
    } finally {
      await app.driver.switchTo(main);
    }
  });

  test("连接 brings the hidden panel forward and the panel connects", async () => {
    await app.driver.executeAsync(
      `window.trayActions = [];
       window.roamdesk.listen("tray-action", (p) => window.trayActions.push(p)).then(() => arguments[0]());`,
    );
    // Turn the data plane off underneath the panel: its next poll pushes that state, and it
    // stays (a single update_tray of ours would last only until the panel's next push).
    assert.equal((await invoke(app, "daemon_disconnect")).ok, true);
    await waitFor(
      async () => {
        const items = await menu();
        if (items[2] !== "连接") throw new Error(`the menu shows ${items.join(" | ")}`);
        return true;
      },
      { what: "连接 to be enabled" },
    );
    await pressKeysIn(app, "Roamdesk", "ctrl+w");
    await waitFor(async () => (await visibility(app)) === "hidden", { what: "the window to hide" });
    await chooseTrayItem(app, "连接");
    await waitFor(async () => (await visibility(app)) === "visible", { what: "the panel to come forward" });
    await waitFor(() => app.driver.execute("return window.trayActions.join() === 'connect'"), { what: "the tray action" });
    await waitFor(async () => (await menu())[3] === "断开", { what: "the connected state in the menu", timeout: 30000 });
  });

  test("follows the trayVisible setting", async () => {
    const hidden = await invoke(app, "app_settings_set", { trayVisible: false });
    assert.equal(hidden.value.trayVisible, false);
    assert.equal(await trayStatus(app), "Passive");
    await invoke(app, "app_settings_set", { trayVisible: true });
    assert.equal(await trayStatus(app), "Active");
  });

  test("退出 ends the app", async () => {
    await chooseTrayItem(app, "退出");
    await waitFor(() => !fs.existsSync(`/proc/${app.pid}`), { what: "the app to end" });
  });
});

test("a launch at login keeps the main window hidden until the app is launched again", async () => {
  let watcher;
  const app = await startApp({
    args: ["--autostart"],
    env: { RDK_DAEMON_PORT: String(await freePort()) },
    // With a tray host: without one, a launch at login shows the window (desktop_notices.test.mjs).
    beforeLaunch: async (env) => [(watcher = await startTrayWatcher(env, { host: true })).process],
  });
  try {
    await waitFor(() => app.driver.execute("return document.readyState === 'complete'"), { what: "the panel page" });
    await watcher.hostIs(true);
    assert.equal(await visibility(app), "hidden");
    assert.equal(await launchAgain(app), 0);
    await waitFor(async () => (await visibility(app)) === "visible", { what: "the window to show" });
  } finally {
    await stopApp(app);
  }
});

// Headless weston has no keyboard to type on: there the second case runs the action that
// Ctrl+Q is bound to in an automated app, whose exit status the driver keeps to itself.
test("Ctrl+Q ends the app with status 0", { skip: displayServer === "wayland" && "X11 only: its keys come from XTEST" }, async () => {
  const display = await startDisplay();
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "rdk-e2e-home-"));
  const env = { PATH: process.env.PATH, HOME: home, ...display.env, NO_AT_BRIDGE: "1", XDG_RUNTIME_DIR: home };
  const bus = await startBus(env);
  const app = { env: { ...env, DBUS_SESSION_BUS_ADDRESS: bus.address } };
  try {
    const code = await launchAgain(app, [], () => pressKeysIn(app, "Roamdesk", "ctrl+q"));
    assert.equal(code, 0);
  } finally {
    await endTree(bus.process);
    await endTree(display.process);
    fs.rmSync(home, { recursive: true, force: true });
  }
});

test("Ctrl+Q in the main window ends the app", { skip: displayServer !== "wayland" && "the X11 run presses it above" }, async () => {
  const app = await startApp({ env: { RDK_DAEMON_PORT: String(await freePort()) } });
  try {
    await waitFor(() => app.driver.execute("return document.readyState === 'complete'"), { what: "the panel page" });
    await pressKeysIn(app, "Roamdesk", "ctrl+q");
    await waitFor(() => !fs.existsSync(`/proc/${app.pid}`), { what: "the app to end" });
  } finally {
    await stopApp(app);
  }
});

// Docks match windows to the launcher (StartupWMClass) by this name: the X11 class, the
// Wayland app id (seen in the app's own protocol log).
test("the main window's class is the application id", async () => {
  const display = await startDisplay();
  const home = makeHome();
  const env = { PATH: process.env.PATH, HOME: home, ...display.env, NO_AT_BRIDGE: "1", XDG_RUNTIME_DIR: home, WAYLAND_DEBUG: "1" };
  const bus = await startBus(env);
  // A daemon port of its own, as in every other run: nothing on this machine's usual port answers it.
  const appEnv = { ...env, DBUS_SESSION_BUS_ADDRESS: bus.address, RDK_DAEMON_PORT: String(await freePort()) };
  const app = spawn(appBinary, [], { env: appEnv, stdio: ["ignore", "ignore", "pipe"] });
  const appIds = [];
  let partial = "";
  let lastLines = [];
  app.stderr.on("data", (chunk) => {
    const lines = (partial + chunk).split("\n");
    partial = lines.pop();
    lastLines = [...lastLines, ...lines.filter((line) => !line.includes("->") && !line.startsWith("["))].slice(-5);
    for (const line of lines) appIds.push(...Array.from(line.matchAll(/xdg_toplevel@\d+\.set_app_id\("([^"]*)"\)/g), (m) => m[1]));
  });
  const fate = () => `app ${app.exitCode === null && app.signalCode === null ? "running" : `ended (${app.exitCode ?? app.signalCode})`}; stderr: ${lastLines.join(" | ") || "(nothing)"}`;
  try {
    if (displayServer === "wayland") {
      await waitFor(() => appIds.length > 0, { what: "the main window's app id", timeout: 60000 }).catch((error) => {
        throw new Error(`${error.message} [${fate()}]`);
      });
      assert.deepEqual([...new Set(appIds)], ["io.roamdesk.app.v2"]);
    } else {
      // The main window (its title tells it from others) is among the visible windows of that class.
      const mainWindowOfClass = async () => {
        const ids = (await xdotool({ env }, ["search", "--onlyvisible", "--classname", "^io\\.roamdesk\\.app\\.v2$"])).split("\n");
        const titles = await Promise.all(ids.map((id) => xdotool({ env }, ["getwindowname", id])));
        if (!titles.includes("Roamdesk")) throw new Error(`windows of that class: ${titles.join(", ")}`);
        return true;
      };
      await waitFor(mainWindowOfClass, { what: "the main window with that class", timeout: 60000 }).catch(async (error) => {
        const visible = await xdotool({ env }, ["search", "--onlyvisible", "--name", "."]).catch(() => "");
        throw new Error(`${error.message} [${fate()}; visible windows: ${visible.split("\n").length}]`);
      });
    }
  } finally {
    await endTree(app);
    await endTree(bus.process);
    await endTree(display.process);
    fs.rmSync(home, { recursive: true, force: true });
  }
});

describe("console window", () => {
  let app;
  let workbench;
  before(async () => {
    workbench = await startWorkbench();
    app = await startApp({ env: { RDK_DAEMON_PORT: String(await freePort()) } });
  });
  after(async () => {
    await stopApp(app);
    await workbench.stop();
  });

  const consoleHandle = async () => {
    const main = await app.driver.currentWindow();
    const handles = await app.driver.windowHandles();
    return handles.find((h) => h !== main);
  };

  test("opens the workbench without any bridge and reloads an Offline page", async () => {
    assert.deepEqual(await invoke(app, "console_open", { url: workbench.url("/offline") }), { ok: true, value: null });
    const main = await app.driver.currentWindow();
    const handle = await waitFor(consoleHandle, { what: "the console window" });
    // The watchdog's first check finds the page starting with "Offline" and reloads it.
    await waitFor(() => workbench.hits("/offline") >= 2, { what: "the reload", timeout: 20000 });
    await app.driver.switchTo(handle);
    try {
      await waitFor(() => app.driver.execute("return document.title === 'back'"), { what: "the reloaded page" });
      assert.equal(await app.driver.execute("return typeof window.roamdesk + typeof window.webkit?.messageHandlers?.roamdesk"), "undefinedundefined");
      const refused = await app.driver.executeAsync(
        "navigator.serviceWorker.register('/sw.js').then(() => arguments[0]('registered'), (e) => arguments[0](e.message))",
      );
      assert.equal(refused, "Roamdesk shell: service worker disabled");
      await app.driver.screenshot(path.join(artifactsDir, "console-window.png"));
    } finally {
      await app.driver.switchTo(main);
    }
  });

  test("rejects a console URL that does not parse", async () => {
    const reply = await invoke(app, "console_open", { url: "not a url" });
    assert.equal(reply.ok, false);
    assert.match(reply.error, /^控制台地址无效（not a url）：/);
  });
});
