// The app hears of the system's sleeps, wakes and network changes and looks again at once: a
// private bus as the system bus, with logind and NetworkManager from python3-dbusmock on it, and
// the daemon and backend stand-ins. After PrepareForSleep(false) the daemon is asked within 1 s,
// the tray and the panel show what it reports now, a data plane that stopped in the sleep runs
// again, and an access token that ran out in the sleep is refreshed within 2 s; a network flap
// costs at most two extra status polls (at once, and when the burst is over, to see where the
// network settled), and so do ten flaps within a second. Without a system bus, and
// on one without logind, the app starts and polls as before.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  artifactsDir,
  endTree,
  node22,
  pressKeysIn,
  startApp,
  startBackend,
  startDaemon,
  stopApp,
  trace,
  trayMenu,
  waitFor,
} from "./harness.mjs";
import { startLogind, startNetworkManager, startSystemBus } from "./system_services.mjs";

const EMAIL = "ada@roamdesk.test";
const PASSWORD = "s3cret-pw";
// Short enough to run out while the test waits; the panel's window is hidden meanwhile, so the
// backend client's own 30 s refresh timer stands still.
const ACCESS_TTL_S = 8;

// A run of the app with the daemon stand-in (a phone on a direct path) in its own HOME;
// `env` adds the system bus and what else the run needs. `end` ends what was started, also
// after a failed start.
async function launch(env) {
  const run = { home: fs.mkdtempSync(path.join(os.tmpdir(), "rdk-system-e2e-")) };
  try {
    run.daemon = await startDaemon(run.home, ["--phone", "p2p", "--attach-after", "300"]);
    run.app = await startApp({
      home: run.home,
      env: { RDK_DAEMON_PORT: String(run.daemon.port), ROAMDESK_NODE: node22, RDK_UI_PORT: "0", ...env },
    });
  } catch (error) {
    await end(run);
    throw error;
  }
  run.statusRequests = watchStatusRequests(run);
  return run;
}

async function end(run) {
  if (!run) return;
  await run.statusRequests?.stop();
  if (run.app) await stopApp(run.app);
  await run.daemon?.stop();
  fs.rmSync(run.home, { recursive: true, force: true });
}

async function daemonCall(run, method, route, body) {
  const token = fs.readFileSync(path.join(run.home, ".roamdesk", "v2", "api-token"), "utf8").trim();
  const reply = await fetch(`http://127.0.0.1:${run.daemon.port}${route}`, {
    method,
    headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(5000),
  });
  return reply.json();
}

// When each status request reached the daemon stand-in, as the test sees its count grow (read
// every 25 ms); `arrivals` holds a time for each request since the watch began.
function watchStatusRequests(run) {
  const arrivals = [];
  let seen = null;
  let stopped = false;
  const watching = (async () => {
    while (!stopped) {
      const stats = await daemonCall(run, "GET", "/stand-in/stats").catch(() => null);
      const count = stats?.routes?.["GET /status"] ?? seen ?? 0;
      for (let i = seen ?? count; i < count; i++) arrivals.push(Date.now());
      seen = count;
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  })();
  const after = (time, options) =>
    waitFor(() => arrivals.find((at) => at > time), { what: "a status request", ...options });
  return {
    arrivals,
    after,
    // The next request, as one arrives: a regular poll while nothing else asks.
    next: () => after(Date.now()),
    stop: async () => {
      stopped = true;
      await watching;
    },
  };
}

const panelRun = (run, script, args = []) => run.app.driver.execute(script, args);
const panelText = (run, id) => panelRun(run, "return document.getElementById(arguments[0]).textContent", [id]);

async function panelShows(run, statusText, timeout) {
  await waitFor(async () => (await panelText(run, "status-text")) === statusText, { what: `panel ${statusText}`, timeout });
}

async function trayShows(run, statusText, timeout) {
  await waitFor(async () => (await trayMenu(run.app)).some((item) => item.label === `状态：${statusText}`), {
    what: `tray ${statusText}`,
    timeout,
  });
}

function logText(run) {
  const file = path.join(run.home, ".local", "state", "roamdesk", "roamdesk.log");
  return fs.existsSync(file) ? fs.readFileSync(file, "utf8") : "";
}

describe("with logind and NetworkManager on the system bus", () => {
  let run;
  let logind;
  let network;
  let backend;
  const services = [];

  before(async () => {
    const bus = await startSystemBus();
    services.push(() => endTree(bus.process));
    logind = await startLogind(bus);
    services.push(() => endTree(logind.process));
    network = await startNetworkManager(bus);
    services.push(() => endTree(network.process));
    backend = await startBackend(["--user", `${EMAIL}:${PASSWORD}`, "--access-ttl", String(ACCESS_TTL_S)]);
    services.push(() => backend.stop());
    run = await launch({
      ...bus.env,
      GIO_USE_NETWORK_MONITOR: "networkmanager",
      ROAMDESK_BACKEND_URL: backend.url,
      ROAMDESK_BACKEND_KEY: backend.key,
    });
    // The start-up connect, the phone, and the workbench start that follows the connect.
    await panelShows(run, "P2P 直连", 60000);
    await waitFor(() => panelRun(run, "return !document.getElementById('btn-connect').disabled"), {
      what: "the connect's workbench start over",
      timeout: 120000,
    });
  });

  after(async () => {
    await end(run);
    for (const stop of services.reverse()) await stop();
  });

  test("after a wake the daemon is asked within 1 s; the tray, the panel and the data plane follow", async () => {
    const { statusRequests } = run;
    await statusRequests.next();
    await logind.prepareForSleep(true);
    // In the sleep the phone moved to a relay and the data plane stopped.
    await daemonCall(run, "POST", "/stand-in/phone", { pairType: "relay" });
    await daemonCall(run, "POST", "/disconnect");
    const connectsBefore = (await daemonCall(run, "GET", "/stand-in/stats")).routes["POST /connect"];
    const woke = Date.now();
    await logind.prepareForSleep(false);

    const asked = await statusRequests.after(woke, { timeout: 5000 });
    trace(`status asked ${asked - woke} ms after the wake`);
    assert.ok(asked - woke <= 1000, `the daemon was asked ${asked - woke} ms after the wake`);
    await waitFor(async () => (await daemonCall(run, "GET", "/stand-in/stats")).routes["POST /connect"] > connectsBefore, {
      what: "the data plane started again",
      timeout: 10000,
    });
    await panelShows(run, "TURN 中转", 10000);
    await trayShows(run, "TURN 中转", 5000);
    await run.app.driver.screenshot(path.join(artifactsDir, "system-wake.png"));
  });

  test("a network flap costs at most two extra status polls, and so do ten flaps within a second", async () => {
    const { statusRequests } = run;
    for (const [flaps, most] of [
      [1, 2],
      [10, 2],
    ]) {
      // Right after a regular poll; the next one comes 5 s later and closes the count.
      const regular = await statusRequests.next();
      const flapped = Date.now();
      await network.flap(flaps);
      const tookMs = Date.now() - flapped;
      const asked = await statusRequests.after(flapped, { timeout: 5000 });
      assert.ok(asked - flapped <= 1000, `${flaps} flap(s): the daemon was asked ${asked - flapped} ms after`);
      const nextRegular = await statusRequests.after(regular + 4000, { timeout: 15000 });
      const extra = statusRequests.arrivals.filter((at) => at > regular && at < nextRegular).length;
      trace(`${flaps} flap(s) in ${tookMs} ms: asked after ${asked - flapped} ms, ${extra} extra status polls`);
      assert.ok(extra >= 1 && extra <= most, `${flaps} flap(s) in ${tookMs} ms: ${extra} extra status polls`);
    }
  });

  test("an access token that ran out in the sleep is refreshed within 2 s of the wake", async () => {
    // Data plane off: no login code whose ticket reads would refresh the session by themselves.
    await panelRun(run, "document.getElementById('btn-connect').click()");
    await panelShows(run, "未连接", 10000);
    await panelRun(run, "document.querySelector('#tabs .tab[data-tab=\"settings\"]').click()");
    await panelRun(
      run,
      `document.getElementById("auth-email-input").value = arguments[0];
       document.getElementById("auth-password-input").value = arguments[1];
       document.getElementById("btn-login").click();`,
      [EMAIL, PASSWORD],
    );
    const sessionKey = `sb-${new URL(backend.url).origin}-auth-token`;
    const expiresAt = () =>
      panelRun(run, "return JSON.parse(localStorage.getItem(arguments[0]) ?? 'null')?.expires_at ?? null", [sessionKey]);
    await waitFor(expiresAt, { what: "a stored session", timeout: 20000 });
    await pressKeysIn(run.app, "Roamdesk", "ctrl+w");
    await waitFor(() => panelRun(run, "return document.visibilityState === 'hidden'"), { what: "the window hidden" });

    await logind.prepareForSleep(true);
    await waitFor(async () => (await expiresAt()) * 1000 < Date.now(), {
      what: "the access token to run out",
      timeout: 60000,
    });
    const refreshes = async () =>
      (await backend.request("GET", "/stand-in/requests")).body.requests.filter((r) => r.path.includes("grant_type=refresh_token"))
        .length;
    const refreshedBefore = await refreshes();
    const woke = Date.now();
    await logind.prepareForSleep(false);
    await waitFor(async () => (await refreshes()) > refreshedBefore, { what: "a session refresh", timeout: 5000, interval: 50 });
    const tookMs = Date.now() - woke;
    trace(`session refreshed ${tookMs} ms after the wake`);
    assert.ok(tookMs <= 2000, `the session was refreshed ${tookMs} ms after the wake`);
  });
});

describe("without word of sleep from the system", () => {
  const cases = [
    ["no system bus", "no system bus", async () => ({ env: { DBUS_SYSTEM_BUS_ADDRESS: "unix:path=/nonexistent/rdk-system-bus" } })],
    [
      "a system bus without logind",
      "logind is not on the system bus",
      async () => {
        const bus = await startSystemBus();
        return { env: bus.env, stop: () => endTree(bus.process) };
      },
    ],
  ];
  for (const [what, logged, systemBus] of cases) {
    test(`${what}: the app starts and polls as before`, async () => {
      const bus = await systemBus();
      let run;
      try {
        run = await launch(bus.env);
        await panelShows(run, "P2P 直连", 60000);
        const first = await run.statusRequests.next();
        const second = await run.statusRequests.after(first, { timeout: 15000 });
        assert.ok(second - first >= 4000, `status polls ${second - first} ms apart`);
        await waitFor(() => logText(run).includes(logged), { what: `"${logged}" in the log` });
        assert.equal(logText(run).split(logged).length - 1, 1, "logged once");
        assert.doesNotMatch(logText(run), /system change/);
      } finally {
        await end(run);
        await bus.stop?.();
      }
    });
  }
});
