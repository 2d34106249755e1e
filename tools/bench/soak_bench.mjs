// Memory over hours: the app connected to the daemon stand-in while the daemon
// goes down and comes back every 30 s (the panel's polls fail, it reconnects,
// the native side's blocking threads start and retire). Samples the anonymous
// memory (heaps, the script heap; resident or swapped) of the app's own process
// and of its web process once a minute
// and prints, for each, the range of the samples after the warm-up and the growth
// per hour: the slope of a least-squares line through them. With --signed-in the panel
// is signed in to the backend stand-in first (its client, its login code and the
// code's redemption poll run throughout). Figures only; not a test.
//   node tools/bench/soak_bench.mjs [--build build] [--minutes 120] [--warmup 10] [--flap 30] [--hidden] [--signed-in]
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";

import {
  checkout,
  node22,
  pressKeysIn,
  standInEnv,
  startApp,
  startBackend,
  startDaemon,
  stopApp,
  stopWorkbench,
  trace,
  waitFor,
} from "../../tests/e2e/harness.mjs";
import { signInAtGate } from "../../tests/e2e/login_code.mjs";
import { anonymousMiB, webProcess } from "./proc_stats.mjs";

const { values: options } = parseArgs({
  options: {
    build: { type: "string", default: "build" },
    minutes: { type: "string", default: "120" },
    warmup: { type: "string", default: "10" },
    flap: { type: "string", default: "30" },
    hidden: { type: "boolean", default: false },
    "signed-in": { type: "boolean", default: false },
  },
});
const minutes = Number(options.minutes);
const warmupMinutes = Number(options.warmup);
const flapMs = Number(options.flap) * 1000;
const binary = path.join(path.resolve(checkout, options.build), "roamdesk");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const step = (text) => process.stderr.write(`[soak] ${text}\n`);

// MiB per hour: the least-squares slope of (minute, MiB).
function slopePerHour(samples) {
  const n = samples.length;
  if (n < 2) return NaN;
  const mean = (f) => samples.reduce((sum, s) => sum + f(s), 0) / n;
  const mx = mean((s) => s.minute);
  const my = mean((s) => s.mib);
  const sxy = samples.reduce((sum, s) => sum + (s.minute - mx) * (s.mib - my), 0);
  const sxx = samples.reduce((sum, s) => sum + (s.minute - mx) ** 2, 0);
  return (sxy / sxx) * 60;
}

const account = { email: "soak@roamdesk.test", password: "s3cret" };
const signedIn = options["signed-in"];
const conditions = `daemon down/up every ${options.flap} s, window ${options.hidden ? "hidden" : "shown"}, ${signedIn ? "signed in" : "nobody signed in"}`;
const backend = signedIn ? await startBackend(["--user", `${account.email}:${account.password}`]) : null;
const home = fs.mkdtempSync(path.join(os.tmpdir(), "rdk-bench-soak-"));
let daemon;
let app;
let flapping = true;
try {
  daemon = await startDaemon(home, ["--phone", "p2p"]);
  const daemonPort = daemon.port;
  app = await startApp({
    binary,
    home,
    env: backend ? standInEnv(daemon, backend) : { RDK_DAEMON_PORT: String(daemonPort), RDK_UI_PORT: "0", ROAMDESK_NODE: node22 },
  });
  const status = () => app.driver.execute("return document.getElementById('status-text').textContent");
  await waitFor(async () => (await status()) === "P2P 直连", { timeout: 60000, what: "the panel connected" });
  if (signedIn) {
    await signInAtGate(app, account.email, account.password, "登录");
    await waitFor(async () => !(await app.driver.execute("return document.getElementById('qr-box').hidden")), {
      timeout: 60000,
      what: "the login code",
    });
  }
  if (options.hidden) {
    await pressKeysIn(app, "Roamdesk", "ctrl+w");
    await waitFor(async () => (await app.driver.execute("return document.visibilityState")) === "hidden", { what: "the window hidden" });
  }
  // Down for one period, up for the next, on the same port (the stand-in keeps its state).
  const flaps = (async () => {
    while (flapping) {
      await sleep(flapMs);
      if (!flapping) break;
      if (daemon) {
        await daemon.stop();
        daemon = null;
      } else {
        daemon = await startDaemon(home, ["--phone", "p2p", "--port", String(daemonPort)]);
      }
    }
  })();

  const started = Date.now();
  const samples = { app: [], web: [] };
  step(`${minutes} min, ${conditions}; samples after ${warmupMinutes} min count`);
  for (let minute = 1; minute <= minutes; minute++) {
    await sleep(started + minute * 60000 - Date.now());
    const appMiB = anonymousMiB(app.pid);
    const webMiB = anonymousMiB(webProcess(app.pid));
    step(`minute ${minute}: app ${appMiB.toFixed(2)} MiB, web process ${webMiB.toFixed(2)} MiB`);
    if (minute > warmupMinutes) {
      samples.app.push({ minute, mib: appMiB });
      samples.web.push({ minute, mib: webMiB });
    }
  }
  flapping = false;
  await flaps;

  // The range beside the slope: garbage collected at a ceiling swings by a few tenths of
  // a MiB, which over a short run reads as a slope of more than 1 MiB an hour.
  const range = (list) => {
    const mibs = list.map((s) => s.mib);
    return `${Math.min(...mibs).toFixed(2)} – ${Math.max(...mibs).toFixed(2)}`;
  };
  // The highest sample of each half: a heap collected at a ceiling, even one that
  // fills for an hour before its collection, keeps its highest; a climb raises it.
  const highestByHalf = (list) => {
    const half = Math.floor(list.length / 2);
    const highest = (part) => Math.max(...part.map((s) => s.mib)).toFixed(2);
    return `${highest(list.slice(0, half))} → ${highest(list.slice(half))}`;
  };
  const row = (name, list) =>
    `| ${name} | ${list[0]?.mib.toFixed(2)} | ${list.at(-1)?.mib.toFixed(2)} | ${range(list)} | ${highestByHalf(list)} | ${slopePerHour(list).toFixed(2)} |`;
  console.log(`Soak: ${minutes} min (${minutes - warmupMinutes} counted), ${conditions}`);
  console.log("| process | anonymous, first counted (MiB) | anonymous, last (MiB) | counted, lowest – highest (MiB) | highest, first half → second half (MiB) | growth (MiB/h) |");
  console.log("|---|---|---|---|---|---|");
  console.log(row("app", samples.app));
  console.log(row("web process", samples.web));
} finally {
  flapping = false;
  if (app) await stopApp(app, { keepHome: true });
  await stopWorkbench(home).catch((error) => trace(`stopping the workbench: ${error.message}`));
  if (daemon) await daemon.stop();
  if (backend) await backend.stop();
  fs.rmSync(home, { recursive: true, force: true });
}
