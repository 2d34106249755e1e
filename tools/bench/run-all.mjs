// Every desktop benchmark in one run, printed as one table: measure, figure, the
// floor it is compared with, their ratio, and the goal. Figures only; nothing here
// passes or fails.
//   node tools/bench/run-all.mjs [--build build] [--idle-seconds 30] [--runs 3] [--memory-after 60]
// The README's table comes from --idle-seconds 300.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";

import { checkout, node22 } from "../../tests/e2e/harness.mjs";
import { bareIdleCpu, idleCpu } from "./idle_cpu_bench.mjs";
import { CALLS, ipcApp, ipcBare } from "./ipc_bench.mjs";
import { treeCpu } from "./proc_stats.mjs";
import { RENDERS, panelGzipBytes, renderInApp } from "./render_bench.mjs";
import { shellBench } from "./shell_bench.mjs";

const { values: options } = parseArgs({
  options: {
    build: { type: "string", default: "build" },
    "idle-seconds": { type: "string", default: "30" },
    runs: { type: "string", default: "3" },
    "memory-after": { type: "string", default: "60" },
  },
});
const buildDir = path.resolve(checkout, options.build);
const roamdesk = path.join(buildDir, "roamdesk");
const bare = path.join(buildDir, "tools", "bench", "shell_bare_window");
const idleSeconds = Number(options["idle-seconds"]);
const memoryAfter = Number(options["memory-after"]);

// CPU seconds of one run of Node.js with `args`, the mean of five (what each manager run costs).
function nodeRunCpu(args, env) {
  const before = treeCpu(process.pid).byName.reaped;
  for (let i = 0; i < 5; i++) spawnSync(node22, args, { env, stdio: "ignore" });
  return (treeCpu(process.pid).byName.reaped - before) / 5;
}

const step = (text) => process.stderr.write(`[bench] ${text}\n`);
const loadAtStart = os.loadavg();

step(`idle CPU, ${idleSeconds} s shown and ${idleSeconds} s hidden, the shipped Node.js`);
const idle = await idleCpu(roamdesk, idleSeconds, { node: "shipped" });
step(`idle CPU, ${idleSeconds} s shown and ${idleSeconds} s hidden, Node.js from PATH`);
const idlePath = await idleCpu(roamdesk, idleSeconds, { node: "path" });
step(`idle CPU, ${idleSeconds} s, the bare window`);
const idleBare = await bareIdleCpu(bare, idleSeconds);
step("IPC");
const ipcFloor = await ipcBare(bare);
const ipc = await ipcApp(roamdesk);
step("renderAll");
const render = await renderInApp(roamdesk);
step(`launch and memory (${options.runs} launches each)`);
const shell = await shellBench(roamdesk, bare, Number(options.runs), memoryAfter);
step("Node.js runs");
const home = fs.mkdtempSync(path.join(os.tmpdir(), "rdk-bench-node-"));
const managerScript = path.join(checkout, "tools", "manager", "app-tools", "roamdesk-ui-manager.js");
const versionQuery = nodeRunCpu(["-p", "process.versions.node"], process.env);
const statusRun = nodeRunCpu([managerScript, "status"], { ...process.env, HOME: home });
fs.rmSync(home, { recursive: true, force: true });

const rows = [];
const add = (measure, figure, floor, goal, unit, digits = 2) => {
  const ratio = floor === undefined ? "—" : `${(figure / floor).toFixed(2)}×`;
  const show = (value) => (value === undefined ? "—" : `${value.toFixed(digits)}${unit ? ` ${unit}` : ""}`);
  rows.push([measure, show(figure), show(floor), ratio, goal]);
};
const perMinute = (window, count) => (count / window.seconds) * 60;
for (const [which, run] of [["shipped Node.js", idle], ["Node.js from PATH", idlePath]]) {
  add(`idle CPU, panel shown, daemon connected, ${which}, ${idleSeconds} s`, run.shown.percent, undefined, "< 0.5 %", "%");
  add(`idle CPU, window hidden, ${which}, ${idleSeconds} s`, run.hidden.percent, idleBare.percent, "≤ 1.2×", "%");
  add(`manager runs per minute, shown, ${which}`, perMinute(run.shown, run.shown.managerRuns), undefined, "≤ 0.5", "", 1);
  add(`manager runs per minute, hidden, ${which}`, perMinute(run.hidden, run.hidden.managerRuns), undefined, "≤ 0.5", "", 1);
}
add(`memory ${memoryAfter} s after launch, all processes (PSS)`, shell.roamdesk.pssMiB, shell.bare.pssMiB, "≤ 1.05×", "MiB", 1);
add(`memory ${memoryAfter} s after launch, private (USS)`, shell.roamdesk.ussMiB, shell.bare.ussMiB, "(≤ 1.05×)", "MiB", 1);
add(`launch to first paint (median of ${options.runs})`, shell.roamdesk.paintMs, shell.bare.paintMs, "≤ 1.05×", "ms", 0);
add(`IPC update_tray, mean of ${CALLS}`, ipc.updateTray.mean, ipcFloor.echo.mean, "≤ 1.3×", "ms");
add(`IPC update_tray, p99 of ${CALLS}`, ipc.updateTray.p99, ipcFloor.echo.p99, "≤ 1.5×", "ms");
add(`IPC app_settings_get, mean of ${CALLS}`, ipc.settingsGet.mean, ipcFloor.echo.mean, "≤ 1.3×", "ms");
add(`IPC app_settings_get, p99 of ${CALLS}`, ipc.settingsGet.p99, ipcFloor.echo.p99, "< 2 ms", "ms");
add("panel script + stylesheet, gzip", panelGzipBytes(path.join(buildDir, "ui-dist")) / 1024, undefined, "< 70 KB", "KB", 1);
add(`renderAll in the app's page, p99 of ${RENDERS}`, render.p99, undefined, "< 1 ms", "ms", 3);
add(`renderAll in the app's page, mean of ${RENDERS}`, render.mean, undefined, "—", "ms", 3);
add("Node.js start: version query (CPU)", versionQuery * 1000, undefined, "—", "ms", 0);
add("manager run: status (CPU)", statusRun * 1000, undefined, "—", "ms", 0);

const header = ["measure", "figure", "floor", "ratio", "goal"];
console.log(`| ${header.join(" | ")} |`);
console.log(`|${header.map(() => "---").join("|")}|`);
for (const row of rows) console.log(`| ${row.join(" | ")} |`);
const parts = (share) =>
  Object.entries(share.parts)
    .filter(([, percent]) => percent > 0)
    .map(([name, percent]) => `${name} ${percent.toFixed(2)} % (${share.cpuSeconds[name].toFixed(2)} s)`)
    .join(", ");
const counts = (window) =>
  `${window.managerRuns} manager runs and ${window.nodeStarts} Node.js starts in ${window.seconds.toFixed(0)} s`;
console.log(`\nidle CPU by process, share of one core (CPU seconds in the window); reaped = ended children:`);
for (const [which, run] of [["shipped Node.js", idle], ["Node.js from PATH", idlePath]]) {
  console.log(`  ${which}, shown:  ${parts(run.shown)}; ${counts(run.shown)}`);
  console.log(`  ${which}, hidden: ${parts(run.hidden)}; ${counts(run.hidden)}`);
}
console.log(`  the bare window:         ${parts(idleBare)}`);
const loads = (averages) => averages.map((l) => l.toFixed(2)).join(", ");
console.log(`load average at the start: ${loads(loadAtStart)}; at the end: ${loads(os.loadavg())}`);
console.log(`floors: the bare WebKitGTK window (tools/bench/shell_bare_window) with the same page; its echo handler for IPC`);
