// Idle CPU of the whole app (its own process, its WebKit processes and the
// children it reaped, the manager's Node.js runs among them) with the panel
// connected to the daemon stand-in and nothing changing: first with the window
// shown, then hidden (Ctrl+W). Figures are shares of one core; beside them the
// CPU seconds by process and the Node.js starts in the window, which the load of
// other programs does not sway.
//
// Node.js is a counting wrapper around Node.js 22: either the runtime shipped in
// the resource directory (never asked its version) or the first `node` on PATH.
// The floor is the bare WebKitGTK window with the same page, idle as long.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { checkout, node22, pressKeysIn, startApp, startDaemon, stopApp, stopWorkbench, trace, waitFor } from "../../tests/e2e/harness.mjs";
import { cpuShare, treeCpu } from "./proc_stats.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const managerScript = path.join(checkout, "tools", "manager", "app-tools", "roamdesk-ui-manager.js");

// A `node` that notes its first argument in `log`, then becomes Node.js 22.
function countingNode(file, log) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\nexec '${node22}' "$@"\n`, { mode: 0o755 });
}

// The resource directory with the manager script and, for `node: "shipped"`, the
// runtime; for `node: "path"` a folder on PATH holds the only counting `node`.
function nodeSetup(dir, node) {
  const log = path.join(dir, "node-starts.log");
  fs.writeFileSync(log, "");
  const resources = path.join(dir, "resources");
  const script = path.join(resources, "desktop", "app-tools", "roamdesk-ui-manager.js");
  fs.mkdirSync(path.dirname(script), { recursive: true });
  fs.symlinkSync(managerScript, script);
  const env = { ROAMDESK_RESOURCE_DIR: resources };
  if (node === "shipped") {
    countingNode(path.join(resources, "runtime", "bin", "node"), log);
  } else {
    countingNode(path.join(dir, "path-bin", "node"), log);
    env.PATH = `${path.join(dir, "path-bin")}:${process.env.PATH}`;
  }
  const starts = () => fs.readFileSync(log, "utf8").split("\n").filter(Boolean);
  return { env, starts };
}

async function measureFor(pid, seconds, starts) {
  const before = treeCpu(pid);
  const startsBefore = starts().length;
  const runsBefore = starts().filter((first) => first.endsWith("roamdesk-ui-manager.js")).length;
  const started = Date.now();
  await sleep(seconds * 1000);
  const elapsed = (Date.now() - started) / 1000;
  const after = treeCpu(pid);
  const all = starts();
  return {
    ...cpuShare(before, after, elapsed),
    cpuSeconds: Object.fromEntries(Object.keys(after.byName).map((n) => [n, after.byName[n] - (before.byName[n] ?? 0)])),
    nodeStarts: all.length - startsBefore,
    managerRuns: all.filter((first) => first.endsWith("roamdesk-ui-manager.js")).length - runsBefore,
    seconds: elapsed,
  };
}

// `settleSeconds` lets the start-up work (first polls, provider scan, workbench start) finish.
export async function idleCpu(binary, seconds, { node = "shipped", settleSeconds = 20 } = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "rdk-bench-idle-"));
  const setup = nodeSetup(home, node);
  let daemon;
  let app;
  try {
    daemon = await startDaemon(home, ["--phone", "p2p"]);
    app = await startApp({
      binary,
      home,
      env: { RDK_DAEMON_PORT: String(daemon.port), RDK_UI_PORT: "0", ...setup.env },
    });
    const status = () => app.driver.execute("return document.getElementById('status-text').textContent");
    await waitFor(async () => (await status()) === "P2P 直连", { timeout: 60000, what: "the panel connected" });
    await sleep(settleSeconds * 1000);
    trace(`measuring idle CPU, window shown, Node.js ${node}`);
    const shown = await measureFor(app.pid, seconds, setup.starts);
    await pressKeysIn(app, "Roamdesk", "ctrl+w");
    await waitFor(async () => (await app.driver.execute("return document.visibilityState")) === "hidden", {
      what: "the window hidden",
    });
    trace(`measuring idle CPU, window hidden, Node.js ${node}`);
    const hidden = await measureFor(app.pid, seconds, setup.starts);
    return { shown, hidden };
  } finally {
    if (app) await stopApp(app, { keepHome: true });
    await stopWorkbench(home).catch((error) => trace(`stopping the workbench: ${error.message}`));
    if (daemon) await daemon.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
}

export async function bareIdleCpu(binary, seconds, { settleSeconds = 20 } = {}) {
  const app = await startApp({ binary });
  try {
    await waitFor(() => app.driver.execute("return document.readyState === 'complete'"), { what: "the page" });
    await sleep(settleSeconds * 1000);
    trace("measuring idle CPU, the bare window");
    return await measureFor(app.pid, seconds, () => []);
  } finally {
    await stopApp(app);
  }
}
