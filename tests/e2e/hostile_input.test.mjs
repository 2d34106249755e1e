// Hostile input from each outside source, through the real app: a daemon reply, a manager
// reply line, the settings file and page messages. After each the app is still up and
// answers the next call; every failure is one text, none of them says "panicked".
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { invoke, makeHome, node22, startApp, startDaemon, stopApp } from "./harness.mjs";

const nested = (depth) => "[".repeat(depth) + "]".repeat(depth);

let home;
let resources;
let daemon;
let app;

const configPath = () => path.join(home, ".roamdesk", "v2", "config.json");

// The manager stand-in of this test prints the file manager-reply.txt of its HOME. The app keeps
// the manager's status and config replies while nothing it watches changes; a new config.json is
// such a change, so the next call runs the manager with the new reply.
function managerReplies(text) {
  fs.writeFileSync(path.join(home, "manager-reply.txt"), text);
  if (!app) return;
  fs.mkdirSync(path.dirname(configPath()), { recursive: true });
  fs.writeFileSync(configPath(), "{}");
}

async function daemonFault(faults) {
  const token = fs.readFileSync(path.join(home, ".roamdesk", "v2", "api-token"), "utf8").trim();
  const response = await fetch(`http://127.0.0.1:${daemon.port}/stand-in/faults`, {
    method: "POST",
    headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
    body: JSON.stringify(faults),
    signal: AbortSignal.timeout(10000),
  });
  assert.equal(response.status, 200);
}

async function rejects(command, args, part) {
  const reply = await invoke(app, command, args);
  assert.equal(reply.ok, false, `${command} should fail`);
  assert.ok(reply.error.includes(part), `${command}: ${reply.error.slice(0, 300)}`);
  assert.ok(!reply.error.includes("panicked"), reply.error.slice(0, 300));
}

async function stillAnswers() {
  const reply = await invoke(app, "app_settings_get");
  assert.equal(reply.ok, true, reply.error);
}

before(async () => {
  home = makeHome();
  resources = fs.mkdtempSync(path.join(path.dirname(home), "rdk-e2e-resources-"));
  const script = path.join(resources, "desktop", "app-tools", "roamdesk-ui-manager.js");
  fs.mkdirSync(path.dirname(script), { recursive: true });
  fs.writeFileSync(
    script,
    `process.stdout.write(require("fs").readFileSync(require("path").join(process.env.HOME, "manager-reply.txt")));`,
  );
  managerReplies('{"ok": true}');
  daemon = await startDaemon(home);
  app = await startApp({
    home,
    env: { RDK_DAEMON_PORT: String(daemon.port), ROAMDESK_NODE: node22, ROAMDESK_RESOURCE_DIR: resources },
  });
});

after(async () => {
  if (app) await stopApp(app);
  if (daemon) await daemon.stop();
  for (const dir of [home, resources]) if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

test("daemon replies nested 50,000 deep or holding 81e500 are one text each", async () => {
  await daemonFault({ rawBody: nested(50000) });
  await rejects("daemon_doctor", {}, "daemon 响应不是合法 JSON：JSON nested deeper than 256 levels");
  await daemonFault({ rawBody: '{"services": [], "rx": 81e500}' });
  await rejects("daemon_services", {}, "number overflow parsing '81e500'");
  await daemonFault({ rawBody: null });
  const status = await invoke(app, "daemon_status");
  assert.equal(status.ok, true, status.error);
});

test("a manager reply line nested 50,000 deep is the output text", async () => {
  managerReplies(`progress\n${nested(50000)}\n`);
  await rejects("console_status", {}, "roamdesk-ui-manager 输出异常（退出码 0）");
  managerReplies('{"ok": true, "running": false}');
  const status = await invoke(app, "console_status");
  assert.deepEqual(status, { ok: true, value: { ok: true, running: false } });
});

test("config.json nested 200,000 deep reads as the defaults and is kept beside when replaced", async () => {
  const deep = `{"ui": ${nested(200000)}}`;
  fs.mkdirSync(path.dirname(configPath()), { recursive: true });
  fs.writeFileSync(configPath(), deep);
  const read = await invoke(app, "app_settings_get");
  assert.deepEqual(read, { ok: true, value: { autostart: true, trayVisible: true, autoOpenConsole: true, desktopNotices: true, trayShowsState: false } });
  const set = await invoke(app, "app_settings_set", { autoOpenConsole: false });
  assert.deepEqual(set, { ok: true, value: { autostart: true, trayVisible: true, autoOpenConsole: false, desktopNotices: true, trayShowsState: false } });
  assert.equal(fs.readFileSync(configPath(), "utf8"), '{\n  "appSettings": {\n    "autoOpenConsole": false\n  }\n}');
  assert.equal(fs.readFileSync(`${configPath()}.corrupt`, "utf8"), deep);
});

test("config.json that is a directory reads as the defaults and is never replaced", async () => {
  fs.rmSync(configPath(), { force: true });  // the cases before leave one
  fs.mkdirSync(configPath());
  const read = await invoke(app, "app_settings_get");
  assert.deepEqual(read, { ok: true, value: { autostart: true, trayVisible: true, autoOpenConsole: true, desktopNotices: true, trayShowsState: false } });
  await rejects("app_settings_set", { autoOpenConsole: false }, "Is a directory (os error 21)");
  assert.ok(fs.statSync(configPath()).isDirectory());
  fs.rmdirSync(configPath());
  await stillAnswers();
});

test("page messages that cannot be read are rejected, and so is a reply the page API cannot read", async () => {
  // A lone UTF-16 surrogate survives JSON.stringify as an escape that UTF-8 cannot hold.
  const surrogate = await app.driver.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.roamdesk.invoke("daemon_status", { name: String.fromCharCode(0xd800) }).then(
       (value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`,
  );
  assert.equal(surrogate.ok, false);
  assert.match(surrogate.error, /^unreadable bridge message: .*surrogate U\+D800/);

  // Raw messages that are not JSON, with and without a tag, are answered under their tag.
  const raw = await app.driver.executeAsync(
    `const done = arguments[arguments.length - 1];
     const replies = [];
     document.addEventListener("roamdesk:reply", (event) => {
       if (!/^(raw-7)?:/.test(event.detail)) return;
       replies.push(event.detail);
       if (replies.length === 2) done(replies.sort());
     });
     document.dispatchEvent(new CustomEvent("roamdesk:call", { detail: "raw-7:not json" }));
     document.dispatchEvent(new CustomEvent("roamdesk:call", { detail: "no tag" }));`,
  );
  assert.equal(raw.length, 2);
  for (const [detail, tag] of [[raw[0], ""], [raw[1], "raw-7"]]) {
    assert.ok(detail.startsWith(`${tag}:`), detail);
    const reply = JSON.parse(detail.slice(tag.length + 1));
    assert.equal(reply.ok, false);
    assert.match(reply.error, /^unreadable bridge message: /);
  }

  // A reply that is not JSON under a pending call's tag rejects that call; the
  // native answer that comes after it finds the call settled.
  const unreadable = await app.driver.executeAsync(
    `const done = arguments[arguments.length - 1];
     const call = window.roamdesk.version();
     for (let tag = 1; tag <= 10000; tag++) {
       document.dispatchEvent(new CustomEvent("roamdesk:reply", { detail: tag + ":not json" }));
     }
     call.then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`,
  );
  assert.equal(unreadable.ok, false);
  assert.match(unreadable.error, /^unreadable bridge reply: /);

  await stillAnswers();
});
