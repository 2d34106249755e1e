// Idle CPU of the whole app (its own process, its WebKit processes and the
// children it reaped, the manager's Node.js runs among them) with the panel
// connected to the daemon stand-in and nothing changing: first with the window
// shown, then hidden (Ctrl+W). Figures are shares of one core.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { node22, pressKeysIn, startApp, startDaemon, stopApp, stopWorkbench, trace, waitFor } from "../../tests/e2e/harness.mjs";
import { cpuShare, treeCpu } from "./proc_stats.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function measureFor(pid, seconds) {
  const before = treeCpu(pid);
  const started = Date.now();
  await sleep(seconds * 1000);
  return cpuShare(before, treeCpu(pid), (Date.now() - started) / 1000);
}

// `settleSeconds` lets the start-up work (first polls, provider scan, workbench start) finish.
export async function idleCpu(binary, seconds, settleSeconds = 20) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "rdk-bench-idle-"));
  let daemon;
  let app;
  try {
    daemon = await startDaemon(home, ["--phone", "p2p"]);
    app = await startApp({
      binary,
      home,
      env: { RDK_DAEMON_PORT: String(daemon.port), ROAMDESK_NODE: node22, RDK_UI_PORT: "0" },
    });
    const status = () => app.driver.execute("return document.getElementById('status-text').textContent");
    await waitFor(async () => (await status()) === "P2P 直连", { timeout: 60000, what: "the panel connected" });
    await sleep(settleSeconds * 1000);
    trace("measuring idle CPU, window shown");
    const shown = await measureFor(app.pid, seconds);
    await pressKeysIn(app, "Roamdesk", "ctrl+w");
    await waitFor(async () => (await app.driver.execute("return document.visibilityState")) === "hidden", {
      what: "the window hidden",
    });
    trace("measuring idle CPU, window hidden");
    const hidden = await measureFor(app.pid, seconds);
    return { shown, hidden };
  } finally {
    if (app) await stopApp(app, { keepHome: true });
    await stopWorkbench(home).catch((error) => trace(`stopping the workbench: ${error.message}`));
    if (daemon) await daemon.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
}
