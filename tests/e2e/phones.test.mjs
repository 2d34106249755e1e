// The account's phones in the real app against the daemon and backend stand-ins: a phone that
// redeems the drawn login code shows in the settings card; signing every phone out with a wrong
// password ends nothing, with the right one it ends every other sign-in, binds the daemon to a
// session that still works and keeps the panel signed in with an empty list.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import {
  artifactsDir,
  standInEnv,
  startApp,
  startBackend,
  startDaemon,
  stopApp,
  stopWorkbench,
  trace,
  waitFor,
} from "./harness.mjs";
import { loginCodeShows, signInAtGate } from "./login_code.mjs";

const EMAIL = "ada@roamdesk.test";
const PASSWORD = "s3cret-pw";

let home;
let daemon;
let backend;
let app;
// The sessions of the phone that joined and of another computer signed in to the account.
let phone;
let otherComputer;

const run = (script, args = []) => app.driver.execute(script, args);
const text = (id) => run("return document.getElementById(arguments[0]).textContent", [id]);
const shown = (id) => run("return !document.getElementById(arguments[0]).hidden", [id]);
const phoneNames = () =>
  run(`return Array.from(document.querySelectorAll("#phone-list .phone-row > span:first-child"), (e) => e.textContent)`);

// What the daemon stand-in served: requests per route and the last /bind-auth body.
async function daemonStats() {
  const token = fs.readFileSync(path.join(home, ".roamdesk", "v2", "api-token"), "utf8").trim();
  const reply = await fetch(`http://127.0.0.1:${daemon.port}/stand-in/stats`, { headers: { authorization: `Bearer ${token}` } });
  return reply.json();
}

async function sessionAlive(session) {
  const reply = await fetch(`${backend.url}/auth/v1/user`, { headers: { apikey: backend.key, authorization: `Bearer ${session.access_token}` } });
  return reply.status === 200;
}
const refreshStatus = async (refreshToken) =>
  (await backend.request("POST", "/auth/v1/token?grant_type=refresh_token", { refresh_token: refreshToken })).status;
const claims = (jwt) => JSON.parse(Buffer.from(jwt.split(".")[1], "base64url").toString("utf8"));

async function confirmSignOut(password) {
  await run(
    `document.getElementById("btn-phones-signout").click();
     document.getElementById("phones-password-input").value = arguments[0];
     document.getElementById("btn-phones-confirm").click();`,
    [password],
  );
  await waitFor(() => run(`const b = document.getElementById("btn-phones-confirm"); return !b.disabled && b.textContent === "确认下线";`), {
    what: "the end of the sign-out run",
  });
}

before(async () => {
  home = fs.mkdtempSync(path.join(os.tmpdir(), "rdk-phones-e2e-"));
  backend = await startBackend(["--user", `${EMAIL}:${PASSWORD}`]);
  daemon = await startDaemon(home, ["--phone", "p2p", "--attach-after", "300"]);
  app = await startApp({
    home,
    env: standInEnv(daemon, backend),
  });
});

after(async () => {
  if (app) await stopApp(app);
  if (home) await stopWorkbench(home).catch((error) => trace(`workbench stop: ${error.message}`));
  if (daemon) await daemon.stop();
  if (backend) await backend.stop();
  if (home) fs.rmSync(home, { recursive: true, force: true });
});

test("a phone that redeems the drawn code shows in the settings card", async () => {
  // The daemon has a network and its data plane off: the panel connects at start-up.
  await waitFor(() => shown("qr-gate"), { what: "the QR gate" });
  await signInAtGate(app, EMAIL, PASSWORD, "登录");
  const code = await loginCodeShows(app, null, "the login code");
  const redeemed = await backend.request("POST", "/stand-in/redeem", { ticket: code.searchParams.get("t"), label: "Pixel 8" });
  assert.equal(redeemed.status, 200);
  phone = redeemed.body.session;
  await waitFor(async () => (await text("qr-hint")) === "📱 Pixel 8 已接入", { what: "the phone's arrival" });

  await run(`document.querySelector('#tabs .tab[data-tab="settings"]').click()`);
  await waitFor(async () => JSON.stringify(await phoneNames()) === '["Pixel 8"]', { what: "the phone in the list" });
  assert.equal(await shown("phones-note"), false);
  await run(`document.getElementById("phones-card").scrollIntoView({ block: "center" })`);
  await app.driver.screenshot(path.join(artifactsDir, "phones-listed.png"));
});

test("a wrong password ends nothing", async () => {
  otherComputer = (await backend.request("POST", "/auth/v1/token?grant_type=password", { email: EMAIL, password: PASSWORD })).body;
  const before = await daemonStats();
  await confirmSignOut("not-the-password");
  assert.equal(await text("phones-confirm-error"), "登录失败：邮箱或密码不正确");
  assert.equal(await shown("phones-confirm"), true);
  await app.driver.screenshot(path.join(artifactsDir, "phones-wrong-password.png"));
  assert.equal(await sessionAlive(phone), true);
  assert.equal(await sessionAlive(otherComputer), true);
  assert.deepEqual((await daemonStats()).bindAuth, before.bindAuth);
  assert.deepEqual(await phoneNames(), ["Pixel 8"]);
});

test("the right password ends every other sign-in, binds the daemon again and keeps the panel signed in", async () => {
  const before = await daemonStats();
  await confirmSignOut(PASSWORD);
  await waitFor(async () => (await text("toast")) === "已让所有手机下线，本机保持登录", { what: "the toast" });
  assert.equal(await shown("phones-confirm"), false);

  for (const session of [phone, otherComputer]) assert.equal(await refreshStatus(session.refresh_token), 400);

  const stats = await daemonStats();
  assert.notDeepEqual(stats.bindAuth, before.bindAuth);
  assert.equal(claims(stats.bindAuth.accessToken).sub, claims(phone.access_token).sub);
  // A running data plane takes the new binding when it starts again.
  assert.ok(stats.routes["POST /disconnect"] >= (before.routes["POST /disconnect"] ?? 0) + 1);
  assert.ok(stats.routes["POST /connect"] >= before.routes["POST /connect"] + 1);
  assert.equal(await refreshStatus(stats.bindAuth.refreshToken), 200);

  assert.equal(await text("auth-email"), EMAIL);
  // The list was read again with the panel's session: empty, not an error.
  assert.deepEqual(await phoneNames(), []);
  assert.equal(await text("phones-note"), "还没有手机接入");
  await app.driver.screenshot(path.join(artifactsDir, "phones-signed-out.png"));
});
