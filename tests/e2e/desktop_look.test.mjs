// The app as the desktop's look asks: its dark theme (GTK's dark preference, which WebKitGTK
// hands the page as prefers-color-scheme) and a scale of 2.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { artifactsDir, displayServer, freePort, invoke, runTool, startApp, stopApp, waitFor } from "./harness.mjs";
import { startWorkbench } from "./workbench_server.mjs";

const shot = (name) => path.join(artifactsDir, `${name}-${displayServer}.png`);

// The colour of one pixel of a PNG as [r, g, b] (ImageMagick).
async function pixel(file, x, y) {
  const text = await runTool("convert", [file, "-format", `%[fx:int(255*p{${x},${y}}.r)],%[fx:int(255*p{${x},${y}}.g)],%[fx:int(255*p{${x},${y}}.b)]`, "info:"]);
  return text.trim().split(",").map(Number);
}

// Width and height from a PNG's header.
function pngSize(file) {
  const header = fs.readFileSync(file).subarray(16, 24);
  return [header.readUInt32BE(0), header.readUInt32BE(4)];
}

const panelShown = (app) =>
  waitFor(() => app.driver.execute("return document.readyState === 'complete' && !!document.querySelector('#status-text')?.textContent"), {
    what: "the panel page",
  });

test("in the desktop's dark theme the panel is dark and the console window opens dark", async () => {
  const workbench = await startWorkbench();
  const app = await startApp({ env: { RDK_DAEMON_PORT: String(await freePort()), GTK_THEME: "Adwaita:dark" } });
  try {
    await panelShown(app);
    assert.deepEqual(
      await app.driver.execute("return [matchMedia('(prefers-color-scheme: dark)').matches, getComputedStyle(document.body).backgroundColor]"),
      [true, "rgb(10, 10, 10)"],
    );
    await app.driver.screenshot(shot("dark-main-window"));

    // A page with no background of its own shows the window's: dark, not white.
    const main = await app.driver.currentWindow();
    assert.deepEqual(await invoke(app, "console_open", { url: workbench.url("/") }), { ok: true, value: null });
    const handle = await waitFor(async () => (await app.driver.windowHandles()).find((h) => h !== main), { what: "the console window" });
    await app.driver.switchTo(handle);
    try {
      await waitFor(() => app.driver.execute("return document.readyState === 'complete' && document.title === 'Workbench'"), {
        what: "the workbench page",
      });
      await app.driver.screenshot(shot("dark-workbench-window"));
      const [r, g, b] = await pixel(shot("dark-workbench-window"), 400, 300);
      assert.ok(Math.max(r, g, b) <= 16, `the console window's background is rgb(${r}, ${g}, ${b})`);
    } finally {
      await app.driver.switchTo(main);
    }
  } finally {
    await stopApp(app);
    await workbench.stop();
  }
});

test("at scale 2 the tray image has twice the pixels and the panel is drawn for the scale", async () => {
  const app = await startApp({ env: { RDK_DAEMON_PORT: String(await freePort()) }, scale: 2 });
  try {
    await panelShown(app);
    assert.equal(await app.driver.execute("return window.devicePixelRatio"), 2);
    const tray = path.join(app.home, ".cache", "io.roamdesk.app.v2", "icons", "roamdesk-tray.png");
    await waitFor(() => fs.existsSync(tray), { what: "the tray image" });
    assert.deepEqual(pngSize(tray), [64, 64]);
    fs.mkdirSync(artifactsDir, { recursive: true });
    fs.copyFileSync(tray, shot("tray-icon-scale2"));
    await app.driver.screenshot(shot("main-window-scale2"));
  } finally {
    await stopApp(app);
  }
});
