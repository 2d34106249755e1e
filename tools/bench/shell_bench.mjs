// Launch-to-first-paint and whole-app memory of roamdesk beside a bare WebKitGTK
// window loading the same built page, side by side, each started the same way
// (WebKitWebDriver under a private Xvfb). Prints a table; not a test.
//   node tools/bench/shell_bench.mjs <roamdesk> <shell_bare_window> [runs]
import fs from "node:fs";

import { processTree, startApp, stopApp, waitFor } from "../../tests/e2e/harness.mjs";

const [roamdesk, bare, runsText = "5"] = process.argv.slice(2);
if (!roamdesk || !bare) {
  console.error("usage: shell_bench.mjs <roamdesk> <shell_bare_window> [runs]");
  process.exit(2);
}
const runs = Number(runsText);

function command(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
}

// Proportional set size of the process and everything below it, in MiB.
function treePss(pid) {
  let kib = 0;
  for (const p of processTree(pid)) {
    try {
      const rollup = fs.readFileSync(`/proc/${p}/smaps_rollup`, "utf8");
      kib += Number(rollup.match(/^Pss:\s+(\d+) kB/m)[1]);
    } catch {
      // ended meanwhile
    }
  }
  return kib / 1024;
}

async function measure(binary) {
  const launched = Date.now();
  const app = await startApp({ binary, env: { RDK_DAEMON_PORT: "9" } });
  try {
    // Epoch time of the first contentful paint, as the page itself recorded it.
    const painted = await waitFor(
      () =>
        app.driver.execute(`const p = performance.getEntriesByName("first-contentful-paint")[0];
                            return p ? performance.timeOrigin + p.startTime : null;`),
      { what: "the first paint" },
    );
    await waitFor(() => app.driver.execute("return document.readyState === 'complete'"), { what: "the load" });
    // Steady state: the panel's first polls start short-lived children (the manager on Node.js).
    await waitFor(() => processTree(app.pid).every((p) => p === app.pid || command(p).startsWith("WebKit")), {
      what: "only the app and its WebKit processes",
    });
    const processes = processTree(app.pid).length;
    return { paintMs: painted - launched, pssMiB: treePss(app.pid), processes };
  } finally {
    await stopApp(app);
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const results = { roamdesk: [], bare: [] };
for (let i = 0; i < runs; i++) {
  results.roamdesk.push(await measure(roamdesk));
  results.bare.push(await measure(bare));
}
console.log(`shell_bench: ${runs} runs each, medians (launch includes WebKitWebDriver starting the program;`);
console.log("memory is the summed PSS of the program and its WebKit processes once the page has loaded)");
console.log("                         roamdesk   bare WebKitGTK window");
const row = (label, key, digits) =>
  console.log(
    label.padEnd(25) +
      median(results.roamdesk.map((r) => r[key])).toFixed(digits).padStart(8) +
      median(results.bare.map((r) => r[key])).toFixed(digits).padStart(14),
  );
row("launch to first paint ms", "paintMs", 0);
row("memory, all processes MiB", "pssMiB", 1);
row("processes", "processes", 0);
