// Launch-to-first-paint and whole-app memory of roamdesk beside a bare WebKitGTK
// window loading the same built page, side by side, each started the same way
// (WebKitWebDriver under a private Xvfb). Prints a table; not a test.
//   node tools/bench/shell_bench.mjs <roamdesk> <shell_bare_window> [runs] [memory-after-seconds]
import path from "node:path";
import { fileURLToPath } from "node:url";

import { node22, processTree, startApp, stopApp, waitFor } from "../../tests/e2e/harness.mjs";
import { settledTree, treeMemory } from "./proc_stats.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// One launch: the page's first contentful paint after the launch, and, when
// `memoryAfterSeconds` is given, the summed PSS of all processes that long after
// the launch (taken at a moment when no short-lived child runs).
export async function measureLaunch(binary, memoryAfterSeconds) {
  const launched = Date.now();
  // The daemon is unreachable: the app's own polls run, none of them finds anything.
  const app = await startApp({ binary, env: { RDK_DAEMON_PORT: "9", ROAMDESK_NODE: node22 } });
  try {
    // Epoch time of the first contentful paint, as the page itself recorded it.
    const painted = await waitFor(
      () =>
        app.driver.execute(`const p = performance.getEntriesByName("first-contentful-paint")[0];
                            return p ? performance.timeOrigin + p.startTime : null;`),
      { what: "the first paint" },
    );
    await waitFor(() => app.driver.execute("return document.readyState === 'complete'"), { what: "the load" });
    const result = { paintMs: painted - launched };
    if (memoryAfterSeconds !== undefined) {
      await sleep(Math.max(0, launched + memoryAfterSeconds * 1000 - Date.now()));
      await waitFor(() => settledTree(app.pid), { what: "only the app and its WebKit processes", interval: 20 });
      Object.assign(result, treeMemory(app.pid));
      result.processes = processTree(app.pid).length;
    }
    return result;
  } finally {
    await stopApp(app);
  }
}

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// `runs` launches of each, alternating; memory is taken in the last launch of each.
export async function shellBench(roamdesk, bare, runs, memoryAfterSeconds) {
  const results = { roamdesk: [], bare: [] };
  for (let i = 0; i < runs; i++) {
    const last = i === runs - 1;
    results.roamdesk.push(await measureLaunch(roamdesk, last ? memoryAfterSeconds : undefined));
    results.bare.push(await measureLaunch(bare, last ? memoryAfterSeconds : undefined));
  }
  const summary = (list) => ({
    paintMs: median(list.map((r) => r.paintMs)),
    pssMiB: list.at(-1).pssMiB,
    ussMiB: list.at(-1).ussMiB,
    processes: list.at(-1).processes,
  });
  return { roamdesk: summary(results.roamdesk), bare: summary(results.bare) };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [roamdesk, bare, runsText = "5", memoryText = "60"] = process.argv.slice(2);
  if (!roamdesk || !bare) {
    console.error("usage: shell_bench.mjs <roamdesk> <shell_bare_window> [runs] [memory-after-seconds]");
    process.exit(2);
  }
  const { roamdesk: app, bare: floor } = await shellBench(path.resolve(roamdesk), path.resolve(bare), Number(runsText), Number(memoryText));
  console.log(`shell_bench: ${runsText} launches each, median paint; memory ${memoryText} s after the last launch`);
  console.log("                         roamdesk   bare WebKitGTK window");
  const row = (label, key, digits) =>
    console.log(label.padEnd(25) + app[key].toFixed(digits).padStart(8) + floor[key].toFixed(digits).padStart(14));
  row("launch to first paint ms", "paintMs", 0);
  row("memory, all processes MiB", "pssMiB", 1);
  row("private memory (USS) MiB", "ussMiB", 1);
  row("processes", "processes", 0);
}
