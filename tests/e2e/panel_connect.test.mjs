// The panel in the real app against the daemon and manager stand-ins: it polls the daemon, shows
// its state, disconnects and connects with its button, and mirrors each state into the tray menu.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { artifactsDir, checkout, startApp, startDaemon, stopApp, trayMenu, waitFor } from "./harness.mjs";

let home;
let daemon;
let app;

const panelText = (id) => app.driver.execute("return document.getElementById(arguments[0]).textContent", [id]);
const lamp = () => app.driver.execute("return document.getElementById('lamp').dataset.state");
// A disabled button ignores clicks: wait until the panel's own work (such as the automatic
// workbench start after the start-up connect) has released it.
async function clickConnect() {
  await waitFor(() => app.driver.execute("return !document.getElementById('btn-connect').disabled"), { what: "btn-connect enabled" });
  await app.driver.execute("document.getElementById('btn-connect').click()");
}

async function panelShows(statusText) {
  await waitFor(async () => (await panelText("status-text")) === statusText, { what: `status ${statusText}` });
}

// The tray's three live items, as the panel's update_tray left them.
async function trayShows(statusText, connectEnabled) {
  const expected = [`状态：${statusText}|false`, `连接|${connectEnabled}`, `断开|${!connectEnabled}`];
  await waitFor(
    async () => {
      const items = (await trayMenu(app)).map((item) => `${item.label}|${item.enabled}`);
      return expected.every((item) => items.includes(item));
    },
    { what: `tray ${statusText}` },
  );
}

before(async () => {
  home = fs.mkdtempSync(path.join(os.tmpdir(), "rdk-panel-e2e-"));
  daemon = await startDaemon(home, ["--phone", "relay", "--rtt", "48", "--attach-after", "300"]);
  app = await startApp({
    home,
    env: {
      RDK_DAEMON_PORT: String(daemon.port),
      ROAMDESK_NODE: path.join(checkout, "tools/manager/node_modules/.bin/node"),
      RDK_UI_PORT: "0",
    },
  });
});

after(async () => {
  if (app) await stopApp(app);
  if (daemon) await daemon.stop();
  if (home) fs.rmSync(home, { recursive: true, force: true });
});

test("the panel connects at start-up and shows a relayed phone", async () => {
  // The stand-in has an account network and its data plane off: the panel connects by itself.
  await panelShows("TURN 中转");
  assert.equal(await lamp(), "relay");
  assert.match(await panelText("status-sub"), /^relay .+ · RTT 48 ms · deviceId .{8}…$/);
  assert.equal(await panelText("net-link"), "电脑 → TURN 中继 → 手机｜端到端 48 ms");
  assert.equal(await panelText("btn-connect"), "断开");
  await trayShows("TURN 中转", false);
  await app.driver.screenshot(path.join(artifactsDir, "panel-relay.png"));
});

test("the button disconnects and connects again, and the tray follows", async () => {
  await clickConnect();
  await panelShows("未连接");
  assert.equal(await lamp(), "offline");
  await trayShows("未连接", true);

  await clickConnect();
  await panelShows("TURN 中转");
  await trayShows("TURN 中转", false);
  assert.equal(await panelText("btn-connect"), "断开");
});
