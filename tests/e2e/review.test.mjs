// The real app under a virtual display: the console window (its URL, its keys, its
// watchdog, the clearing of its stored data) and what start-up repairs.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  appBinary,
  artifactsDir,
  freePort,
  invoke,
  makeHome,
  node22,
  pressKeysIn,
  processTree,
  runTool,
  startDaemon,
  stopWorkbench,
  startApp,
  stopApp,
  trayMenu,
  waitFor,
} from "./harness.mjs";
import { startWorkbench } from "./workbench_server.mjs";

// The console window's handle, once it exists.
async function consoleHandle(app) {
  const main = await app.driver.currentWindow();
  return waitFor(async () => (await app.driver.windowHandles()).find((h) => h !== main), { what: "the console window" });
}

// Runs `script` in the console page and switches back to the main window.
async function inConsole(app, script) {
  const main = await app.driver.currentWindow();
  await app.driver.switchTo(await consoleHandle(app));
  try {
    return await app.driver.execute(script);
  } finally {
    await app.driver.switchTo(main);
  }
}

const open = async (app, url) => assert.deepEqual(await invoke(app, "console_open", { url }), { ok: true, value: null });
const visibility = (app) => app.driver.execute("return document.visibilityState");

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

  test("the panel's text and code fields use the Linux CJK faces for Latin and Chinese alike", async () => {
    await waitFor(() => app.driver.execute("return document.readyState === 'complete'"), { what: "the panel page" });
    const widths = await app.driver.execute(
      `const widthIn = (font) => {
         const probe = document.createElement("span");
         probe.style.font = font;
         probe.textContent = "Roamdesk 2.0 连接";
         document.body.append(probe);
         const width = probe.getBoundingClientRect().width;
         probe.remove();
         return width;
       };
       const family = (selector) => getComputedStyle(document.querySelector(selector)).fontFamily;
       return [
         widthIn("14px " + family("body")), widthIn('14px "Noto Sans CJK SC"'), widthIn('14px "DejaVu Sans"'),
         widthIn("12px " + family("#admin-pw")), widthIn('12px "Noto Sans Mono CJK SC"'),
       ];`,
    );
    assert.equal(widths[0], widths[1]);
    assert.notEqual(widths[2], widths[1], "the measure tells the faces apart");
    assert.equal(widths[3], widths[4]);
    await app.driver.screenshot(path.join(artifactsDir, "linux-fonts.png"));
  });

  test("loads the URL exactly as the panel gave it", async () => {
    // The panel escapes "+ / = &" in an auto-login ticket.
    await open(app, workbench.url("/ticket?ticket=a%2Bb%2Fc%3Dd%26e"));
    await waitFor(() => workbench.targets("/ticket").length > 0, { what: "the ticket request" });
    assert.deepEqual(workbench.targets("/ticket"), ["/ticket?ticket=a%2Bb%2Fc%3Dd%26e"]);
    await open(app, workbench.url("/percent?q=100%"));
    await waitFor(() => workbench.hits("/percent") > 0, { what: "a URL with a stray %" });
  });

  test("a failed page is loaded again at the latest show's URL only", async () => {
    await open(app, workbench.url("/old?ticket=1"));
    await open(app, workbench.url("/new?ticket=2"));
    await waitFor(() => workbench.targets("/check?from=%2Fnew").length > 0, { what: "a check of the new page" });
    const oldLoads = workbench.hits("/old");
    // The page fails to load (the server drops the connection); the watchdog brings the workbench back.
    await inConsole(app, `location.href = "/broken"`);
    await waitFor(() => workbench.hits("/new") >= 2, { what: "the new URL loaded again", timeout: 20000 });
    const checks = workbench.targets("/check?from=%2Fnew").length;
    await waitFor(() => workbench.targets("/check?from=%2Fnew").length > checks, { what: "a later check", timeout: 20000 });
    assert.equal(workbench.hits("/old"), oldLoads);
    assert.equal(workbench.hits("/new"), 2, "a loaded page is left alone");
  });

  test("keys typed into the page reach it; Ctrl+Shift+W hides the window, Ctrl+W still hides the panel", async () => {
    await open(app, workbench.url("/keys"));
    await waitFor(() => inConsole(app, "return document.title === 'keys' && document.activeElement.tagName === 'INPUT'"), {
      what: "the keys page with its input focused",
    });
    await pressKeysIn(app, "keys", "ctrl+w");
    await pressKeysIn(app, "keys", "ctrl+q");
    await waitFor(async () => (await inConsole(app, "return keysSeen.join()")).includes("ctrl+q"), { what: "the keys in the page" });
    assert.deepEqual(
      (await inConsole(app, "return keysSeen")).filter((k) => k.startsWith("ctrl+") && k !== "ctrl+control"),
      ["ctrl+w", "ctrl+q"],
    );
    assert.equal(await inConsole(app, "return document.visibilityState"), "visible");

    await pressKeysIn(app, "keys", "ctrl+shift+w");
    await waitFor(async () => (await inConsole(app, "return document.visibilityState")) === "hidden", {
      what: "the console window to hide",
    });
    await pressKeysIn(app, "Roamdesk", "ctrl+w");
    await waitFor(async () => (await visibility(app)) === "hidden", { what: "the main window to hide" });
  });

  test("Ctrl+Shift+Q in the console window ends the app", async () => {
    await open(app, workbench.url("/keys"));
    await pressKeysIn(app, "keys", "ctrl+shift+q");
    await waitFor(() => !fs.existsSync(`/proc/${app.pid}`), { what: "the app to end" });
  });
});

describe("a workbench slow to start", () => {
  test("the window shows an empty page at once, and the watchdog loads the page once the workbench listens", async () => {
    const port = await freePort();
    const url = `http://localhost:${port}/old?ticket=1`;
    const app = await startApp({ env: { RDK_DAEMON_PORT: String(await freePort()) } });
    let workbench;
    try {
      // The show waits half a minute for the port, longer than a script may run: ask, then look for the answer.
      await app.driver.execute(
        `window.slowShow = null;
         window.roamdesk.invoke("console_open", { url: arguments[0] }).then(
           (value) => { window.slowShow = { ok: true, value }; }, (error) => { window.slowShow = { ok: false, error }; });`,
        [url],
      );
      // The window is on screen at once, while the show still waits for the port.
      await consoleHandle(app);
      assert.equal(await app.driver.execute("return window.slowShow"), null, "the window came only after the port wait");
      assert.equal(await inConsole(app, "return document.visibilityState + ' ' + location.href"), "visible about:blank");
      const shown = await waitFor(() => app.driver.execute("return window.slowShow"), { what: "the show to end", timeout: 60000 });
      assert.deepEqual(shown, { ok: true, value: null });
      assert.equal(await inConsole(app, "return location.href"), "about:blank");

      workbench = await startWorkbench({ port });
      await waitFor(() => workbench.hits("/old") > 0, { what: "the page loaded once the workbench listens", timeout: 20000 });
      assert.deepEqual(workbench.targets("/old"), ["/old?ticket=1"]);
      await waitFor(async () => (await inConsole(app, "return location.href")) === `http://127.0.0.1:${port}/old?ticket=1`, {
        what: "the console page on the address the workbench listens on",
      });
    } finally {
      await stopApp(app);
      await workbench?.stop();
    }
  });
});

describe("workbench storage", () => {
  test("a stuck auto-login clears the workbench's storage only, and the page stores again afterwards", async () => {
    const workbench = await startWorkbench();
    let app = await startApp();
    const storage = path.join(app.home, ".local/share/io.roamdesk.app.v2/WebsiteData/Default/WebKit/LocalStorage");
    const stored = (needle) =>
      fs.existsSync(storage) &&
      fs.readdirSync(storage).some((file) => fs.readFileSync(path.join(storage, file)).includes(Buffer.from(needle, "utf16le")));
    const panelValue = () => app.driver.execute("return localStorage.getItem('rdk.daemon.session')");
    try {
      await waitFor(() => app.driver.execute("return document.readyState === 'complete'"), { what: "the panel page" });
      await app.driver.execute("localStorage.setItem('rdk.daemon.session', 'panel-keeps-this')");
      await open(app, workbench.url("/store?value=workbench-secret"));
      await waitFor(() => stored("workbench-secret") && stored("panel-keeps-this"), { what: "both values on disk" });

      // One check marks the stuck page, the next clears the storage and loads the URL again.
      await open(app, workbench.url("/api/auth/auto?ticket=t"));
      await waitFor(() => workbench.targets("/seen?probe=null").length > 0, { what: "the reloaded page finding nothing", timeout: 30000 });
      assert.deepEqual(workbench.targets("/seen"), ["/seen?probe=workbench-secret", "/seen?probe=null"]);
      await waitFor(() => !stored("workbench-secret"), { what: "the value gone from disk" });
      assert.equal(stored("panel-keeps-this"), true);
      await app.driver.execute("location.reload()");
      await waitFor(async () => (await panelValue()) === "panel-keeps-this", { what: "the panel's value after a reload" });

      // Storage written after the clearing survives a restart.
      await open(app, workbench.url("/store?value=written-later"));
      await waitFor(() => stored("written-later"), { what: "the later value on disk" });
      await stopApp(app, { keepHome: true });
      app = await startApp({ home: app.home });
      app.ownsHome = true;
      await open(app, workbench.url("/"));
      // The window shows a blank page until the checked load: its storage is no one's.
      await waitFor(async () => (await inConsole(app, "return localStorage.getItem('probe')")) === "written-later", {
        what: "the value stored before the restart",
      });
      assert.equal(await panelValue(), "panel-keeps-this");
    } finally {
      await stopApp(app);
      await workbench.stop();
    }
  });
});

describe("workbench storage after a slow start", () => {
  test("a stuck auto-login opened as localhost clears the storage of the address the watchdog loaded it on", async () => {
    let workbench = await startWorkbench();
    const port = workbench.port;
    const app = await startApp({ env: { RDK_DAEMON_PORT: String(await freePort()) } });
    try {
      await open(app, `http://localhost:${port}/store?value=slow-secret`);
      await waitFor(async () => (await inConsole(app, "return localStorage.getItem('probe')")) === "slow-secret", {
        what: "the value stored by the page",
      });
      await workbench.stop();
      // Nobody listens through the show's whole wait: the watchdog loads the page later.
      await app.driver.execute(
        `window.slowShow = null;
         window.roamdesk.invoke("console_open", { url: arguments[0] }).then((value) => { window.slowShow = { value }; });`,
        [`http://localhost:${port}/api/auth/auto?ticket=t`],
      );
      await waitFor(() => app.driver.execute("return window.slowShow"), { what: "the show to end", timeout: 60000 });
      workbench = await startWorkbench({ port });
      await waitFor(() => workbench.targets("/seen?probe=null").length > 0, { what: "the reloaded page finding nothing", timeout: 40000 });
      assert.deepEqual(workbench.targets("/seen"), ["/seen?probe=slow-secret", "/seen?probe=null"]);
    } finally {
      await stopApp(app);
      await workbench.stop();
    }
  });
});

describe("stored data and another local user", () => {
  // Whether the unprivileged user "nobody" can read `file`.
  const readableByNobody = (file) =>
    runTool("setpriv", ["--reuid=nobody", "--regid=nogroup", "--clear-groups", "cat", file]).then(
      () => true,
      () => false,
    );
  const modeOf = (folder) => fs.statSync(folder).mode & 0o777;

  test("the web engine's folders are this user's alone, including those an earlier version left open", async () => {
    const home = makeHome();
    fs.chmodSync(home, 0o755); // a common home: everybody may pass through it
    const data = path.join(home, ".local/share/io.roamdesk.app.v2");
    const cache = path.join(home, ".cache/io.roamdesk.app.v2");
    const storage = path.join(data, "WebsiteData/Default/WebKit/LocalStorage");
    // What an earlier version left: folders and a stored session open to every local user.
    const earlier = path.join(storage, "earlier.localstorage");
    fs.mkdirSync(storage, { recursive: true, mode: 0o755 });
    fs.mkdirSync(cache, { recursive: true, mode: 0o755 });
    for (const folder of [path.join(home, ".local"), path.join(home, ".local/share"), data, cache]) fs.chmodSync(folder, 0o755);
    fs.writeFileSync(earlier, "refresh-token-of-an-earlier-run", { mode: 0o644 });
    assert.equal(await readableByNobody(earlier), true, "the planted session is open to nobody before the app runs");

    const app = await startApp({ home, env: { RDK_DAEMON_PORT: String(await freePort()) } });
    app.ownsHome = true;
    try {
      await waitFor(() => app.driver.execute("return document.readyState === 'complete'"), { what: "the panel page" });
      await app.driver.execute("localStorage.setItem('rdk.daemon.session', 'refresh-token-of-the-daemon')");
      const stored = () =>
        fs.readdirSync(storage).filter((file) =>
          fs.readFileSync(path.join(storage, file)).includes(Buffer.from("refresh-token-of-the-daemon", "utf16le")),
        );
      const files = await waitFor(() => stored().length > 0 && stored(), { what: "the panel's value on disk" });
      assert.equal(modeOf(data), 0o700);
      assert.equal(modeOf(cache), 0o700);
      for (const file of [...files, "earlier.localstorage"]) {
        assert.equal(await readableByNobody(path.join(storage, file)), false, `${file} is readable by another user`);
      }
    } finally {
      await stopApp(app);
    }
  });

  test("a data folder of another user is not used: nothing is stored there and the log says why", async () => {
    const home = makeHome();
    const data = path.join(home, ".local/share/io.roamdesk.app.v2");
    fs.mkdirSync(data, { recursive: true, mode: 0o777 });
    fs.chmodSync(data, 0o777);
    fs.chownSync(data, 65534, 65534);
    const app = await startApp({ home, env: { RDK_DAEMON_PORT: String(await freePort()) } });
    app.ownsHome = true;
    try {
      await waitFor(() => app.driver.execute("return document.readyState === 'complete'"), { what: "the panel page" });
      await app.driver.execute("localStorage.setItem('rdk.daemon.session', 'refresh-token-of-the-daemon')");
      assert.equal(await app.driver.execute("return localStorage.getItem('rdk.daemon.session')"), "refresh-token-of-the-daemon");
      const log = path.join(home, ".local/state/roamdesk/roamdesk.log");
      await waitFor(() => fs.existsSync(log) && fs.readFileSync(log, "utf8").includes(`website data kept in memory only`), {
        what: "the log's reason",
      });
      assert.ok(fs.readFileSync(log, "utf8").includes(`${data} is owned by uid 65534`));
      assert.deepEqual(fs.readdirSync(data), []);
    } finally {
      await stopApp(app);
    }
  });
});

describe("start-up", () => {
  test("runs without a writable cache folder and repairs a start-at-login entry of another copy", async () => {
    const home = makeHome();
    const entry = path.join(home, ".config", "autostart", "io.roamdesk.app.v2.desktop");
    fs.mkdirSync(path.dirname(entry), { recursive: true });
    fs.writeFileSync(entry, "[Desktop Entry]\nType=Application\nName=Roamdesk\nExec=/opt/old/roamdesk --autostart\n");
    const cacheFile = path.join(home, "cache-is-a-file");
    fs.writeFileSync(cacheFile, "");
    const app = await startApp({ home, env: { XDG_CACHE_HOME: cacheFile, RDK_DAEMON_PORT: String(await freePort()) } });
    app.ownsHome = true;
    try {
      await waitFor(async () => (await trayMenu(app)).some((item) => item.label === "退出"), { what: "the tray menu" });
      const icon = await runTool(
        "gdbus",
        ["call", "--session", "--dest", "io.roamdesk.app.v2", "--object-path", "/org/ayatana/NotificationItem/main_tray",
         "--method", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "IconName"],
        { env: app.env },
      );
      assert.match(icon, /'io\.roamdesk\.app\.v2'/);
      const text = fs.readFileSync(entry, "utf8");
      assert.match(text, new RegExp(`^Exec="${appBinary.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}" --autostart$`, "m"));
      assert.match(text, /^X-GNOME-Autostart-enabled=true$/m);
    } finally {
      await stopApp(app);
    }
  });
});

// Whether a workbench manager "start" runs below the app.
function managerStarting(app) {
  return processTree(app.pid).some((pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("roamdesk-ui-manager.js\0start");
    } catch {
      return false;
    }
  });
}

describe("panel connect flow", () => {
  // The first start of a workbench downloads its component for a while: long enough to act in.
  const managerEnv = { ROAMDESK_NODE: node22, RDK_UI_PORT: "0", RDK_MANAGER_DOWNLOAD_MS: "4000" };
  const text = (app, id) => app.driver.execute("return document.getElementById(arguments[0]).textContent", [id]);
  const click = (app, id) => app.driver.execute("document.getElementById(arguments[0]).click()", [id]);

  test("断开 during a connect cancels what the connect had left to do", async () => {
    const home = makeHome();
    const port = await freePort();
    // No daemon at start-up, so no connect of the panel's own: the user connects.
    const app = await startApp({ home, env: { ...managerEnv, RDK_DAEMON_PORT: String(port) } });
    // Only once the panel's start-up read has found no daemon: otherwise a busy machine lets the
    // daemon win that read and the panel connects by itself.
    await waitFor(async () => (await text(app, "status-text")) === "daemon 未连接", { what: "no daemon at start-up" });
    const daemon = await startDaemon(home, ["--port", String(port)]);
    try {
      await waitFor(() => app.driver.execute("const b = document.getElementById('btn-connect'); return !b.disabled && b.textContent === '连接'"), {
        what: "the daemon found",
      });
      await click(app, "btn-connect");
      await waitFor(async () => (await text(app, "btn-connect")) === "断开" && managerStarting(app), {
        what: "connected, the workbench starting",
      });
      await app.driver.execute(
        `const toast = document.getElementById("toast");
         window.toasts = [];
         new MutationObserver(() => toasts.push(toast.textContent)).observe(toast, { childList: true, characterData: true, subtree: true });`,
      );
      await click(app, "btn-connect");
      await waitFor(() => app.driver.execute("return window.toasts.includes('已断开')"), { what: "已断开" });
      await waitFor(async () => !managerStarting(app) && (await text(app, "cloud-state")) === "未运行", {
        what: "the start over and its workbench stopped",
        timeout: 30000,
      });
      assert.equal((await app.driver.windowHandles()).length, 1, "no console window");
      assert.equal(await text(app, "status-text"), "未连接");
      const toasts = await app.driver.execute("return window.toasts");
      assert.ok(!toasts.some((t) => t.includes("自动启动工作台")), `no automatic start after the disconnect: ${toasts}`);
    } finally {
      await stopApp(app);
      await daemon.stop();
      await stopWorkbench(home).catch(() => {});
      fs.rmSync(home, { recursive: true, force: true });
    }
  });

  test("the first password shown is the one the workbench keeps, and it stays", async () => {
    const home = makeHome();
    // The daemon has a network and its data plane off: the panel connects at start-up.
    const daemon = await startDaemon(home);
    const app = await startApp({ home, env: { ...managerEnv, RDK_DAEMON_PORT: String(daemon.port) } });
    try {
      await app.driver.execute(
        `const value = document.getElementById("first-pw-value");
         window.shownPasswords = [];
         new MutationObserver(() => value.textContent && shownPasswords.push(value.textContent))
           .observe(value, { childList: true, characterData: true, subtree: true });`,
      );
      assert.equal(await text(app, "first-pw-value"), "", "observed from before the first password");
      await waitFor(async () => !managerStarting(app) && (await text(app, "cloud-state")) === "运行中 ✓", {
        what: "the workbench started",
        timeout: 30000,
      });
      const config = JSON.parse(fs.readFileSync(path.join(home, ".roamdesk/v2/config.json"), "utf8"));
      assert.deepEqual(await app.driver.execute("return window.shownPasswords"), [config.ui.adminPassword]);
    } finally {
      await stopApp(app);
      await daemon.stop();
      await stopWorkbench(home).catch(() => {});
      fs.rmSync(home, { recursive: true, force: true });
    }
  });
});
