// The login QR code in the real app against the daemon and backend stand-ins, as a phone sees it:
// the mosaic gate until someone signs in, then a code whose pixels decode to the pairing URL; a
// phone redeems its ticket and the panel reports it, a ticket left alone is replaced when it
// runs out, and signing out brings the gate back and ends the ticket reads.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import {
  artifactsDir,
  invoke,
  standInEnv,
  startApp,
  startBackend,
  startDaemon,
  stopApp,
  stopWorkbench,
  trace,
  waitFor,
} from "./harness.mjs";
import { loginCodeShows, scanLoginCode, signInAtGate } from "./login_code.mjs";

const EMAIL = "ada@roamdesk.test";
const PASSWORD = "s3cret-pw";
// Long enough to redeem a ticket at ease, short enough to watch one run out.
const TICKET_TTL_S = 20;
const ACCESS_BASE = "https://access.roamdesk.io";

let home;
let daemon;
let backend;
let app;

const run = (script, args = []) => app.driver.execute(script, args);
const shown = (id) => run("const e = document.getElementById(arguments[0]); return !e.hidden;", [id]);
const text = (id) => run("return document.getElementById(arguments[0]).textContent", [id]);

// A screenshot of the window with the card of the QR area scrolled into view.
async function shootQrArea(name) {
  await run(
    `const shown = ["qr-gate", "qr-box", "qr-hint"].map((id) => document.getElementById(id)).find((e) => !e.hidden);
     shown.scrollIntoView({ block: "center" });`,
  );
  await app.driver.screenshot(path.join(artifactsDir, name));
}

async function ticketReads() {
  const { body } = await backend.request("GET", "/stand-in/requests");
  return body.requests.filter((r) => r.method === "GET" && r.path === "/rest/v1/pairing_tickets").map((r) => Date.parse(r.time));
}

// The daemon stand-in's count of requests served; the panel asks for the status every 5 s.
async function daemonRequests() {
  const token = fs.readFileSync(path.join(home, ".roamdesk", "v2", "api-token"), "utf8").trim();
  const reply = await fetch(`http://127.0.0.1:${daemon.port}/stand-in/stats`, { headers: { authorization: `Bearer ${token}` } });
  return (await reply.json()).requests;
}

// Lets at least two of the panel's 5 s status polls pass, counted at the daemon.
async function twoStatusPollsPass() {
  const start = await daemonRequests();
  await waitFor(async () => (await daemonRequests()) >= start + 3, { timeout: 30000, interval: 500, what: "two status polls" });
}

// The code on screen, as last scanned.
let current;

before(async () => {
  home = fs.mkdtempSync(path.join(os.tmpdir(), "rdk-pairing-e2e-"));
  backend = await startBackend(["--user", `${EMAIL}:${PASSWORD}`, "--ticket-ttl", String(TICKET_TTL_S)]);
  daemon = await startDaemon(home, ["--phone", "p2p", "--attach-after", "300"]);
  app = await startApp({
    home,
    env: standInEnv(daemon, backend),
  });
});

after(async () => {
  if (app) await stopApp(app, { keepHome: true });
  if (home) await stopWorkbench(home).catch((error) => trace(`workbench stop: ${error.message}`));
  if (daemon) await daemon.stop();
  if (backend) await backend.stop();
  if (home) fs.rmSync(home, { recursive: true, force: true });
});

test("nobody signed in: the mosaic gate with the sign-in form", async () => {
  // The daemon has a network and its data plane off: the panel connects at start-up.
  await waitFor(async () => (await text("status-text")) === "P2P 直连", { what: "the start-up connect" });
  await waitFor(() => shown("qr-gate"), { what: "the QR gate" });
  assert.equal(await shown("qr-box"), false);
  assert.equal(await shown("qr-hint"), false);
  // The mosaic's top-left finder: dark outside, a light ring one cell in (a cell is 240/21 px).
  const [corner, ring] = await run(
    `const ctx = document.getElementById("qr-mosaic").getContext("2d");
     return [Array.from(ctx.getImageData(3, 3, 1, 1).data), Array.from(ctx.getImageData(17, 17, 1, 1).data)];`,
  );
  assert.deepEqual(corner, [0x1a, 0x1a, 0x1a, 255]);
  assert.deepEqual(ring, [255, 255, 255, 255]);
  await shootQrArea("pairing-gate.png");
});

test("signing in turns the gate into a login code that decodes to the pairing URL", async () => {
  await signInAtGate(app, EMAIL, PASSWORD, "登录");
  assert.equal(await text("auth-email"), EMAIL);
  current = await loginCodeShows(app, null, "the login code");
  assert.equal(await shown("qr-gate"), false);
  const { width, height } = await scanLoginCode(app);
  assert.deepEqual([width, height], [240, 240]);

  const status = await invoke(app, "daemon_status");
  const deviceId = status.value.network.deviceId;
  assert.equal(`${current.origin}${current.pathname}`, `${ACCESS_BASE}/connect`);
  // The stand-in's discovery port is the usual one, so there is no "dsc".
  assert.deepEqual([...current.searchParams.keys()], ["t", "d", "u"]);
  assert.match(current.searchParams.get("t"), /^[0-9a-f-]{8,}$/i);
  assert.equal(current.searchParams.get("d"), deviceId);
  assert.equal(current.searchParams.get("u"), status.value.transport.tunnel.url);
  assert.ok(current.href.includes(`&u=${encodeURIComponent(status.value.transport.tunnel.url)}`));
  await shootQrArea("pairing-code.png");
});

test("a phone redeems the ticket: the panel reports it, then shows a new code", async () => {
  const ticket = current.searchParams.get("t");
  const redeemed = await backend.request("POST", "/stand-in/redeem", { ticket, label: "Pixel 8" });
  assert.equal(redeemed.status, 200);
  await waitFor(
    async () => (await shown("qr-hint")) && (await text("qr-hint")) === "📱 Pixel 8 已接入" && (await text("toast")) === "Pixel 8 已扫码接入",
    { what: "the phone's arrival" },
  );
  assert.equal(await shown("qr-box"), false);
  await shootQrArea("pairing-joined.png");

  const joinedAt = Date.now();
  current = await loginCodeShows(app, ticket, "a new code after the quiet period");
  assert.ok(Date.now() - joinedAt > 12000, "the arrival stays about 15 s");
});

test("a ticket left alone is replaced when it runs out, and only the new one is polled", async () => {
  const ticket = current.searchParams.get("t");
  current = await loginCodeShows(app, ticket, "a code with a fresh ticket");
  const since = Date.now();
  await twoStatusPollsPass();
  // One read every 2 s: a second poll beside the first would double this.
  const reads = (await ticketReads()).filter((time) => time >= since);
  const allowed = Math.floor((Date.now() - since) / 2000) + 1;
  assert.ok(reads.length >= 2 && reads.length <= allowed, `${reads.length} reads, at most ${allowed}`);
});

test("signing out while a code shows brings back the pulsing gate and ends the ticket reads", async () => {
  await run(`document.getElementById("btn-logout").click();`);
  await waitFor(async () => (await shown("qr-gate")) && !(await shown("qr-box")), { what: "the gate after sign-out" });
  const gateAt = Date.now();
  assert.equal(await run(`return document.getElementById("qr-gate").classList.contains("pulse")`), true);
  await twoStatusPollsPass();
  const late = (await ticketReads()).filter((time) => time > gateAt + 1000);
  assert.deepEqual(late, []);
});
