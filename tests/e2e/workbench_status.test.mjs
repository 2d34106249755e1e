// The panel's workbench row against the manager stand-in while the app keeps the
// manager's replies: a start shows its download progress poll by poll; a quiet
// workbench costs no manager runs; a workbench that dies, is stopped from a
// terminal or comes back on another port shows within one poll (10 s) and the
// manager run that follows it, and one that dies is started again once. The
// download lasts 12 s, 3 s a step: several fast polls each, also on a busy machine.
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";

import { checkout, freePort, makeHome, node22, runTool, startApp, startDaemon, stopApp, stopWorkbench, trace, waitFor } from "./harness.mjs";

const script = path.join(checkout, "tools", "manager", "app-tools", "roamdesk-ui-manager.js");
// One poll and a manager run on a busy machine; far below the minute a kept reply may live.
const ONE_POLL = { timeout: 20000, interval: 200 };

let home;
let daemon;
let app;
let runsLog;

const text = (id) => app.driver.execute("return document.getElementById(arguments[0]).textContent", [id]);
const starts = () => fs.readFileSync(runsLog, "utf8").split("\n").filter(Boolean);
// The app's own `start` runs (a terminal's runs are not counted).
const appStarts = () => starts().filter((line) => line.endsWith(" start"));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const terminal = (args, env = {}) => runTool(node22, [script, ...args], { env: { ...process.env, HOME: home, ...env } });
const workbenchPid = () => JSON.parse(fs.readFileSync(path.join(home, ".roamdesk/v2/ui-manager/state.json"), "utf8")).pid;

before(async () => {
  home = makeHome();
  // Node.js 22 behind a wrapper that notes each start with its arguments.
  runsLog = path.join(home, "node-starts.log");
  const counting = path.join(home, "bin", "node");
  fs.mkdirSync(path.dirname(counting));
  fs.writeFileSync(counting, `#!/bin/sh\nprintf '%s\\n' "$*" >> '${runsLog}'\nexec '${node22}' "$@"\n`, { mode: 0o755 });
  fs.writeFileSync(runsLog, "");
  daemon = await startDaemon(home, ["--phone", "p2p"]);
  app = await startApp({
    home,
    env: { RDK_DAEMON_PORT: String(daemon.port), ROAMDESK_NODE: counting, RDK_UI_PORT: "0", RDK_MANAGER_DOWNLOAD_MS: "12000" },
  });
  await app.driver.execute(
    `const state = document.getElementById("cloud-state");
     window.workbenchTexts = [];
     new MutationObserver(() => workbenchTexts.push(state.textContent))
       .observe(state, { childList: true, characterData: true, subtree: true });`,
  );
});

after(async () => {
  if (app) await stopApp(app, { keepHome: true });
  if (daemon) await daemon.stop();
  if (home) {
    await stopWorkbench(home).catch((error) => trace(`stopping the workbench: ${error.message}`));
    fs.rmSync(home, { recursive: true, force: true });
  }
});

test("the automatic start shows its download progress as it goes", async () => {
  await waitFor(async () => (await text("cloud-state")) === "运行中 ✓", { timeout: 90000, what: "the workbench started" });
  const progress = new Set((await app.driver.execute("return window.workbenchTexts")).filter((t) => t.startsWith("下载工作台组件")));
  assert.ok(progress.size >= 2, `several download steps shown: ${[...progress]}; Node.js runs: ${starts().join(" / ")}`);
});

test("a quiet workbench is not asked again poll after poll", async () => {
  const reads = () => starts().filter((line) => / (status|config)$/.test(line));
  // Status and config have been read since the last start or scan.
  await waitFor(
    () => {
      const runs = starts().filter((line) => line.includes("roamdesk-ui-manager.js"));
      const since = runs.slice(runs.findLastIndex((line) => !/ (status|config)$/.test(line)) + 1);
      return since.some((line) => line.endsWith(" status")) && since.some((line) => line.endsWith(" config"));
    },
    { what: "a poll after the start" },
  );
  const before = reads().length;
  // A window of time, not a wait for something: three polls, six reads without the kept
  // replies; with them one pair at most (after a late provider scan).
  await sleep(30000);
  assert.ok(reads().length - before <= 2, `reads in 30 s: ${reads().slice(before)}`);
});

// The first start came with the start-up connect, so the panel's automatic start (once per
// page life, for a data plane without a ready workbench) is still unused: it starts the
// workbench again as soon as the panel has shown it stopped.
test("a workbench that dies shows as stopped, and the panel starts it again once", async () => {
  const shownBefore = (await app.driver.execute("return window.workbenchTexts")).length;
  const appStartsBefore = appStarts().length;
  process.kill(workbenchPid(), "SIGKILL");
  await waitFor(async () => (await app.driver.execute("return window.workbenchTexts")).slice(shownBefore).includes("未运行"), {
    ...ONE_POLL,
    what: "未运行",
  });
  await waitFor(async () => appStarts().length > appStartsBefore && (await text("cloud-state")) === "运行中 ✓", {
    ...ONE_POLL,
    what: "the panel's own start",
  });
});

test("a workbench started from a terminal on another port shows with that port", async () => {
  const port = await freePort();
  await terminal(["stop"]);
  await terminal(["start"], { RDK_UI_PORT: String(port) });
  await waitFor(async () => (await text("local-url")).includes(`:${port}/`), { ...ONE_POLL, what: `the workbench on ${port}` });
  assert.equal(await text("cloud-state"), "运行中 ✓");
});

test("a workbench stopped from a terminal shows as stopped", async () => {
  await terminal(["stop"]);
  await waitFor(async () => (await text("cloud-state")) === "未运行", { ...ONE_POLL, what: "未运行" });
  assert.equal(await text("local-url"), "—");
  assert.equal(appStarts().length, 2, "the panel's automatic start ran once");
});
