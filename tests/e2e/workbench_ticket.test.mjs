// The workbench's auto-login ticket reaches this user's workbench only. Another user listens on
// [::1] at the workbench's port, beside our workbench on 127.0.0.1 (GLib resolves "localhost" to
// ::1 first): the panel's link and the tray's 打开工作台 open the workbench signed in, and that
// listener receives nothing. Where only another user listens, nothing is opened and the panel
// hears why.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { after, before, describe, test } from "node:test";

import {
  chooseTrayItem,
  endTree,
  freePort,
  invoke,
  makeHome,
  node22,
  startApp,
  startDaemon,
  stopApp,
  stopWorkbench,
  waitFor,
} from "./harness.mjs";
import { startWorkbench } from "./workbench_server.mjs";

// A listener of the unprivileged user "nobody" on `address`:`port` that notes every connection
// and every byte it receives.
async function listenAsAnotherUser(address, port) {
  const script =
    "const [address, port] = process.argv.slice(1);" +
    "require('net').createServer((socket) => {" +
    "  process.stdout.write('connection\\n');" +
    "  socket.on('data', (bytes) => process.stdout.write(`received ${bytes.length}\\n`));" +
    "}).listen({ host: address, port: Number(port), ipv6Only: true }, () => process.stdout.write('listening\\n'));";
  const child = spawn("setpriv", ["--reuid=nobody", "--regid=nogroup", "--clear-groups", process.execPath, "-e", script, address, String(port)], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  let said = "";
  child.stdout.on("data", (chunk) => (said += chunk));
  await waitFor(() => said.includes("listening") || child.exitCode !== null, { what: `another user's listener on ${address}` });
  if (child.exitCode !== null) throw new Error(`the other user's listener ended (${child.exitCode})`);
  return { heard: () => said.replace("listening\n", ""), stop: () => endTree(child) };
}

describe("the workbench ticket", () => {
  let app;
  let home;
  let daemon;
  let port;
  let other;
  before(async () => {
    home = makeHome();
    daemon = await startDaemon(home);
    port = await freePort();
    other = await listenAsAnotherUser("::1", port);
    app = await startApp({
      home,
      env: { RDK_DAEMON_PORT: String(daemon.port), ROAMDESK_NODE: node22, RDK_UI_PORT: String(port) },
    });
    // The panel starts the workbench after its start-up connect.
    await waitFor(async () => (await app.driver.execute("return document.getElementById('cloud-state').textContent")) === "运行中 ✓", {
      what: "the panel's workbench start",
      timeout: 60000,
    });
  });
  after(async () => {
    await stopApp(app);
    await other.stop();
    await daemon.stop();
    await stopWorkbench(home);
  });

  // Runs `script` in the console window once it exists, and switches back.
  async function inConsole(script) {
    const main = await app.driver.currentWindow();
    const handle = await waitFor(async () => (await app.driver.windowHandles()).find((h) => h !== main), {
      what: "the console window",
      timeout: 60000,
    });
    await app.driver.switchTo(handle);
    try {
      return await app.driver.execute(script);
    } finally {
      await app.driver.switchTo(main);
    }
  }

  // The console window shows a page loaded after `opened` was called, signed in by the ticket.
  async function opensSignedIn(opened) {
    if ((await app.driver.windowHandles()).length > 1) await inConsole("window.earlierPage = true");
    await opened();
    await waitFor(
      async () =>
        (await inConsole("return !window.earlierPage && location.href + ' ' + document.getElementById('state')?.textContent")) ===
        `http://127.0.0.1:${port}/ 已登录：admin`,
      { what: "the signed-in workbench on 127.0.0.1", timeout: 60000 },
    );
    assert.equal(other.heard(), "");
  }

  test("the panel's link shows the address without the ticket and opens it signed in, on the address of our workbench", async () => {
    const link = await app.driver.execute("return document.getElementById('local-url').textContent");
    assert.equal(link, `http://localhost:${port}/`);
    await opensSignedIn(() => app.driver.execute("document.getElementById('local-url').click()"));
  });

  test("the tray's 打开工作台 opens it signed in, on the address of our workbench", async () => {
    await opensSignedIn(() => chooseTrayItem(app, "打开工作台"));
  });

  test("nothing is opened where only another user listens, and the panel hears why", async () => {
    const lonePort = await freePort();
    const lone = await listenAsAnotherUser("127.0.0.1", lonePort);
    try {
      const reply = await invoke(app, "console_open", { url: `http://localhost:${lonePort}/api/auth/auto?ticket=secret` });
      assert.deepEqual(reply, { ok: false, error: `监听工作台端口 ${lonePort} 的程序不属于当前用户，未打开工作台` });
      // The port wait's probe connects; no request follows it.
      assert.doesNotMatch(lone.heard(), /received/);
    } finally {
      await lone.stop();
    }
  });
});

// The workbench goes away while its page is shown, and another user takes its
// port: the watchdog leaves the page for an empty one, and neither it nor the
// page (which says "Offline" and would be reloaded) sends that user anything.
describe("a workbench port taken by another user", () => {
  test("the console page leaves for an empty one and nothing reaches the other user", async () => {
    const workbench = await startWorkbench();
    const port = workbench.port;
    const app = await startApp({ env: { RDK_DAEMON_PORT: String(await freePort()) } });
    let other;
    const inConsole = async (script) => {
      const main = await app.driver.currentWindow();
      const handle = await waitFor(async () => (await app.driver.windowHandles()).find((h) => h !== main), { what: "the console window" });
      await app.driver.switchTo(handle);
      try {
        return await app.driver.execute(script);
      } finally {
        await app.driver.switchTo(main);
      }
    };
    try {
      const url = `http://localhost:${port}/polls?ticket=secret`;
      assert.deepEqual(await invoke(app, "console_open", { url }), { ok: true, value: null });
      await waitFor(async () => (await inConsole("return document.body.textContent")).startsWith("polling"), { what: "the workbench page" });
      await workbench.stop();
      await waitFor(async () => (await inConsole("return document.body.textContent")).startsWith("Offline"), {
        what: "the page saying the workbench is gone",
      });
      other = await listenAsAnotherUser("127.0.0.1", port);
      await waitFor(async () => (await inConsole("return location.href")) === "about:blank", {
        what: "the console page leaving for an empty one",
      });
      assert.equal(other.heard(), "");
    } finally {
      await stopApp(app);
      await other?.stop();
    }
  });
});
