// Account sign-in in the real app against the daemon and backend stand-ins (the app pointed at the
// backend through ROAMDESK_BACKEND_URL/KEY): a wrong password, a sign-in that hands the daemon a
// session of the account and restarts its running data plane, the session surviving a restart,
// a sign-out that ends the daemon's session at the backend without touching the daemon, a
// sign-in that leaves a stopped data plane stopped, and sign-outs whose global logout the backend
// refuses: the warning and its retry outlive a restart, and a sign-in of the same account
// replaces them without its sessions being ended.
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

const EMAIL = "ada@roamdesk.test";
const PASSWORD = "s3cret-pw";

let home;
let daemon;
let backend;
let app;
let userId;

const run = (script, args = []) => app.driver.execute(script, args);
const text = (id) => run("return document.getElementById(arguments[0]).textContent", [id]);
const shown = (id) => run("return !document.getElementById(arguments[0]).hidden", [id]);
const click = (selector) => run("document.querySelector(arguments[0]).click()", [selector]);

async function launch() {
  app = await startApp({
    home,
    env: standInEnv(daemon, backend),
  });
  // Every toast, as shown: a later one may replace it within the 5 s it stays.
  await waitFor(() => run("return document.readyState === 'complete'"), { what: "the panel page" });
  await run(`window.shownToasts = [];
    const toast = document.getElementById("toast");
    new MutationObserver(() => window.shownToasts.push(toast.textContent))
      .observe(toast, { childList: true, characterData: true, subtree: true });`);
}

async function toastShown(expected) {
  await waitFor(async () => (await run("return window.shownToasts")).includes(expected), { what: `toast ${expected}` });
}

async function panelStatus(expected) {
  await waitFor(async () => (await text("status-text")) === expected, { what: `status ${expected}` });
}

async function signInFromSettings(password) {
  await click('#tabs .tab[data-tab="settings"]');
  await run(
    `document.getElementById("auth-email-input").value = arguments[0];
     document.getElementById("auth-password-input").value = arguments[1];
     document.getElementById("btn-login").click();`,
    [EMAIL, password],
  );
}

// What the daemon stand-in served: requests per route and the last /bind-auth body.
async function daemonStats() {
  const token = fs.readFileSync(path.join(home, ".roamdesk", "v2", "api-token"), "utf8").trim();
  const reply = await fetch(`http://127.0.0.1:${daemon.port}/stand-in/stats`, { headers: { authorization: `Bearer ${token}` } });
  return reply.json();
}

const daemonStatus = async () => {
  const token = fs.readFileSync(path.join(home, ".roamdesk", "v2", "api-token"), "utf8").trim();
  return (await fetch(`http://127.0.0.1:${daemon.port}/status`, { headers: { authorization: `Bearer ${token}` } })).json();
};

const claims = (jwt) => JSON.parse(Buffer.from(jwt.split(".")[1], "base64url").toString("utf8"));

// Whether the backend still knows the session behind an access token.
async function sessionAlive(accessToken) {
  const reply = await fetch(`${backend.url}/auth/v1/user`, {
    headers: { apikey: backend.key, authorization: `Bearer ${accessToken}` },
  });
  return reply.status === 200;
}

before(async () => {
  home = fs.mkdtempSync(path.join(os.tmpdir(), "rdk-account-e2e-"));
  backend = await startBackend(["--user", `${EMAIL}:${PASSWORD}`]);
  daemon = await startDaemon(home);
  const { body } = await backend.request("POST", "/auth/v1/token?grant_type=password", { email: EMAIL, password: PASSWORD });
  userId = body.user.id;
  await launch();
});

after(async () => {
  if (app) await stopApp(app);
  if (home) await stopWorkbench(home).catch((error) => trace(`workbench stop: ${error.message}`));
  if (daemon) await daemon.stop();
  if (backend) await backend.stop();
  if (home) fs.rmSync(home, { recursive: true, force: true });
});

test("a wrong password is refused and the form stays", async () => {
  // The daemon has a network and its data plane off: the panel connects at start-up.
  await panelStatus("已就绪，等待手机接入");
  await signInFromSettings("not-the-password");
  await toastShown("登录失败：邮箱或密码不正确");
  assert.equal(await shown("auth-form"), true);
  assert.equal(await shown("auth-done"), false);
  assert.equal((await daemonStats()).bindAuth, null);
  await app.driver.screenshot(path.join(artifactsDir, "account-signed-out.png"));
});

test("signing in binds the daemon to the account and restarts its running data plane", async () => {
  const before = (await daemonStats()).routes;
  await signInFromSettings(PASSWORD);
  await toastShown(`已登录 ${EMAIL}，设备已绑定账号`);
  assert.equal(await text("auth-email"), EMAIL);
  assert.equal(await shown("auth-done"), true);
  assert.equal(await shown("auth-form"), false);

  const stats = await daemonStats();
  assert.equal(claims(stats.bindAuth.accessToken).sub, userId);
  assert.equal(typeof stats.bindAuth.refreshToken, "string");
  // The sign-in's own restart is one disconnect and a connect: the QR area leaves the binding to
  // the running sign-in.
  assert.equal(stats.routes["POST /disconnect"], (before["POST /disconnect"] ?? 0) + 1);
  assert.equal(stats.routes["POST /connect"], before["POST /connect"] + 1);
  const status = await daemonStatus();
  assert.deepEqual([status.network.uid, status.network.authBound, status.transport.running], [userId, true, true]);
  await app.driver.screenshot(path.join(artifactsDir, "account-signed-in.png"));
});

// Local storage reaches the disk on its own schedule: a restart waits until these keys (each named
// after the stand-in's origin) are written there.
async function restartOnceWritten(keys) {
  const storage = path.join(home, ".local", "share", "io.roamdesk.app.v2", "WebsiteData", "Default", "WebKit", "LocalStorage");
  const written = (key) => fs.readdirSync(storage).some((file) => fs.readFileSync(path.join(storage, file)).includes(key));
  const origin = new URL(backend.url).origin;
  await waitFor(() => keys.every((key) => written(key.replace("{origin}", origin))), { what: `${keys.join(", ")} on disk` });
  await stopApp(app);
  await launch();
}

test("the stored session signs the panel in again after a restart", async () => {
  await restartOnceWritten(["sb-{origin}-auth-token", "rdk.daemon.session:{origin}"]);
  await waitFor(async () => (await text("auth-email")) === EMAIL, { what: "the restored account" });
  assert.equal(await shown("auth-done"), true);
});

test("signing out ends the daemon's session at the backend and leaves the daemon connected", async () => {
  const before = await daemonStats();
  const daemonToken = before.bindAuth.accessToken;
  assert.equal(await sessionAlive(daemonToken), true);

  await click('#tabs .tab[data-tab="settings"]');
  await click("#btn-logout");
  await toastShown("已退出登录（配置保留，重新登录即可恢复）");
  assert.equal(await shown("auth-form"), true);

  assert.equal(await sessionAlive(daemonToken), false);
  const refresh = await backend.request("POST", "/auth/v1/token?grant_type=refresh_token", {
    refresh_token: before.bindAuth.refreshToken,
  });
  assert.equal(refresh.status, 400);

  const after = await daemonStats();
  assert.deepEqual(after.bindAuth, before.bindAuth);
  assert.equal(after.routes["POST /disconnect"], before.routes["POST /disconnect"]);
  assert.equal((await daemonStatus()).transport.running, true);
});

test("signing in with the data plane stopped binds the daemon and starts nothing", async () => {
  await click('#tabs .tab[data-tab="home"]');
  await click("#btn-connect");
  await panelStatus("未连接");
  const before = await daemonStats();

  await signInFromSettings(PASSWORD);
  await toastShown(`已登录 ${EMAIL}，设备已绑定账号`);
  const stats = await daemonStats();
  assert.notDeepEqual(stats.bindAuth, before.bindAuth);
  assert.equal(claims(stats.bindAuth.accessToken).sub, userId);
  assert.equal(stats.routes["POST /connect"], before.routes["POST /connect"]);
  assert.equal((await daemonStatus()).transport.running, false);
});

const failLogouts = (failLogout) => backend.request("POST", "/stand-in/faults", { failLogout });

async function signOutRefused() {
  await failLogouts(true);
  await click('#tabs .tab[data-tab="settings"]');
  await click("#btn-logout");
  await toastShown("已在本机退出登录，但未能在服务端结束此账号的其他会话（包括后台服务的会话），它们仍然有效，请稍后重试");
  await failLogouts(false);
  assert.equal(await shown("auth-form"), true);
  assert.equal(await shown("signout-unended"), true);
}

test("a sign-out the backend refused keeps its warning across a restart, and its retry ends every session", async () => {
  const { bindAuth } = await daemonStats();
  await signOutRefused();
  assert.equal(await sessionAlive(bindAuth.accessToken), true);

  await restartOnceWritten(["rdk.unended.sessions:{origin}"]);
  await click('#tabs .tab[data-tab="settings"]');
  await waitFor(() => shown("signout-unended"), { what: "the warning after the restart" });
  assert.equal(await text("signout-unended-text"), `未能在服务端结束账号 ${EMAIL} 的登录：它的其他会话（包括后台服务的会话）仍然有效。`);
  assert.equal(await shown("auth-form"), true);

  await click("#btn-signout-retry");
  await toastShown("已在服务端结束此账号的全部会话（包括后台服务的会话）");
  assert.equal(await shown("signout-unended"), false);
  assert.equal(await sessionAlive(bindAuth.accessToken), false);
});

test("signing in again as the account a refused sign-out left replaces its warning and keeps the new sessions", async () => {
  const signedIn = `已登录 ${EMAIL}，设备已绑定账号`;
  const signIns = async () => (await run("return window.shownToasts")).filter((toast) => toast === signedIn).length;
  await signInFromSettings(PASSWORD);
  await toastShown(signedIn);
  await signOutRefused();

  await signInFromSettings(PASSWORD);
  await waitFor(async () => (await signIns()) === 2, { what: "the second sign-in" });
  assert.equal(await text("auth-email"), EMAIL);
  assert.equal(await shown("signout-unended"), false);
  const { bindAuth } = await daemonStats();
  const panelToken = await run(`return JSON.parse(localStorage.getItem(arguments[0])).access_token`, [`sb-${new URL(backend.url).origin}-auth-token`]);
  assert.equal(await sessionAlive(bindAuth.accessToken), true);
  assert.equal(await sessionAlive(panelToken), true);
});
