// What the panel's polls leave behind, hours of them in a minute: the commands of one
// round of polls (daemon status, its services, the workbench's status) called back to
// back from the page, in rounds, with the anonymous memory of the app and of its web
// process after each round. Each call leaves garbage in the script heaps of both
// processes (the message and its reply); a heap is collected when it reaches its
// limit, so memory climbs to a ceiling and then swings under it, where a leak would
// climb round after round. The soak (soak_bench.mjs) measures the same at the polls'
// own pace. Figures only; not a test.
//   node tools/bench/bridge_burst_bench.mjs [--build build] [--rounds 8] [--calls 1500]
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";

import { checkout, node22, startApp, startDaemon, stopApp, stopWorkbench, trace, waitFor } from "../../tests/e2e/harness.mjs";
import { anonymousMiB, webProcess } from "./proc_stats.mjs";

const { values: options } = parseArgs({
  options: {
    build: { type: "string", default: "build" },
    rounds: { type: "string", default: "8" },
    calls: { type: "string", default: "1500" },
  },
});
const rounds = Number(options.rounds);
const calls = Number(options.calls);
const binary = path.join(path.resolve(checkout, options.build), "roamdesk");
const polls = ["daemon_status", "daemon_services", "console_status"];
const burst = `return (async () => {
  for (let i = 0; i < ${calls}; i++) {
    await Promise.all(${JSON.stringify(polls)}.map((command) => window.roamdesk.invoke(command, {}).catch(() => null)));
  }
})();`;

const home = fs.mkdtempSync(path.join(os.tmpdir(), "rdk-bench-burst-"));
const daemon = await startDaemon(home, ["--phone", "p2p"]);
const app = await startApp({
  binary,
  home,
  env: { RDK_DAEMON_PORT: String(daemon.port), RDK_UI_PORT: "0", ROAMDESK_NODE: node22 },
});
try {
  const status = () => app.driver.execute("return document.getElementById('status-text').textContent");
  await waitFor(async () => (await status()) === "P2P 直连", { timeout: 60000, what: "the panel connected" });
  const web = webProcess(app.pid);
  console.log(`Bridge burst: ${rounds} rounds of ${calls} × (${polls.join(", ")})`);
  console.log("| round | calls so far | app, anonymous (MiB) | web process, anonymous (MiB) |");
  console.log("|---|---|---|---|");
  for (let round = 0; round <= rounds; round++) {
    if (round > 0) await app.driver.execute(burst);
    console.log(`| ${round} | ${round * calls * polls.length} | ${anonymousMiB(app.pid).toFixed(2)} | ${anonymousMiB(web).toFixed(2)} |`);
  }
} finally {
  await stopApp(app, { keepHome: true });
  await stopWorkbench(home).catch((error) => trace(`stopping the workbench: ${error.message}`));
  await daemon.stop();
  fs.rmSync(home, { recursive: true, force: true });
}
