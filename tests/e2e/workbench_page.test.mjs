// The workbench page in the real app against the daemon and manager stand-ins: a real local web
// server shows up among the candidates, is mounted and unmounted again; the providers that the
// manager found (after the panel's own consent scan at start-up) show their texts literally; the
// diagnostics run by themselves on the first visit.
import fs from "node:fs";
import http from "node:http";
import { once } from "node:events";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { artifactsDir, node22, startApp, startDaemon, stopApp, stopWorkbench, trace, waitFor } from "./harness.mjs";

let home;
let daemon;
let app;
let website;
let webPort;

const text = (selector) =>
  app.driver.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null", [selector]);
// Each row of a services list: its text and its button's label.
const serviceRows = (id) =>
  app.driver.execute(
    `return Array.from(document.getElementById(arguments[0]).children).map((row) =>
       [row.firstChild ? row.firstChild.textContent : "", row.querySelector("button")?.textContent ?? null]);`,
    [id],
  );
// Clicks the button of the row whose text is `rowText`; false while there is none.
const clickRowButton = (id, rowText) =>
  app.driver.execute(
    `const row = Array.from(document.getElementById(arguments[0]).children)
       .find((r) => r.firstChild && r.firstChild.textContent === arguments[1]);
     if (!row) return false;
     row.querySelector("button").click();
     return true;`,
    [id, rowText],
  );

// Under a busy machine the page's own polls and the stand-ins can take a while.
const patience = { timeout: 60000 };

// Every toast the page shows from now on, so one replaced by a later toast is not missed.
const recordToasts = () =>
  app.driver.execute(`const toast = document.getElementById("toast");
     window.seenToasts = [];
     new MutationObserver(() => window.seenToasts.push(toast.textContent))
       .observe(toast, { childList: true, characterData: true, subtree: true });`);
const seenToasts = () => app.driver.execute("return window.seenToasts");

async function startWebsite() {
  const server = http.createServer((request, response) => {
    response.setHeader("connection", "close");
    response.end("<!doctype html><title>dev server</title>hello");
  });
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  return server;
}

before(async () => {
  home = fs.mkdtempSync(path.join(os.tmpdir(), "rdk-workbench-e2e-"));
  // A cc-switch provider whose name is markup; the manager reads it after a granted scan.
  fs.mkdirSync(path.join(home, ".cc-switch"));
  fs.writeFileSync(
    path.join(home, ".cc-switch", "config.json"),
    JSON.stringify({
      providers: [{ name: "<b>x</b>", env: { ANTHROPIC_BASE_URL: "https://kimi.example.test/anthropic", ANTHROPIC_AUTH_TOKEN: "sk-kimi-0123456789abcdef" } }],
    }),
  );
  website = await startWebsite();
  webPort = website.address().port;
  daemon = await startDaemon(home, ["--phone", "p2p", "--attach-after", "300", "--discover-ports", String(webPort)]);
  app = await startApp({
    home,
    env: {
      RDK_DAEMON_PORT: String(daemon.port),
      ROAMDESK_NODE: node22,
      RDK_UI_PORT: "0",
      ANTHROPIC_BASE_URL: "https://api.example.test",
      ANTHROPIC_AUTH_TOKEN: "sk-ant-0123456789abcdef",
    },
  });
  // Settled after the start-up connect: the phone is attached.
  await waitFor(async () => (await text("#status-text")) === "P2P 直连", { ...patience, what: "the panel connected" });
});

after(async () => {
  if (app) await stopApp(app);
  if (home) await stopWorkbench(home).catch((error) => trace(`stopping the workbench: ${error.message}`));
  if (daemon) await daemon.stop();
  if (website) {
    website.closeAllConnections();
    website.close();
  }
  if (home) fs.rmSync(home, { recursive: true, force: true });
});

test("choosing the tab lists the local web server, runs the diagnostics and shows the providers", async () => {
  assert.equal(await text("#doctor-body"), "尚未检测。");
  await app.driver.execute(`document.querySelector('[data-tab="details"]').click()`);

  const display = `网页服务 · ${webPort}`;
  await waitFor(async () => (await serviceRows("svc-candidates")).some(([row]) => row === display), {
    ...patience,
    what: `the candidate ${display}`,
  });
  assert.deepEqual(await serviceRows("svc-candidates"), [[display, "挂载"]]);

  // The first visit runs the check without a click; the stand-in has one unreachable relay.
  await waitFor(async () => (await text("#doctor-body"))?.includes("不可达"), { ...patience, what: "the diagnostics" });
  const doctor = (await text("#doctor-body")).split("\n");
  assert.equal(doctor[0], "数据面：运行中");
  assert.equal(doctor.filter((line) => line.endsWith("：不可达")).length, 1);
  assert.equal(await text("#btn-doctor"), "重新检测");

  // Granted at start-up, so the cc-switch provider is listed beside the terminal's.
  const labels = () =>
    app.driver.execute("return Array.from(document.querySelectorAll('#provider-list .provider-row > b')).map((b) => b.textContent)");
  await waitFor(async () => (await labels()).length === 2, { ...patience, what: "the cc-switch provider" });
  assert.deepEqual(await labels(), ["终端环境", "<b>x</b>"]);
  assert.equal(await app.driver.execute("return document.querySelectorAll('#provider-list b b').length"), 0);
  assert.equal(await app.driver.execute("return document.getElementById('provider-auth').hidden"), true);
});

test("a candidate is mounted, shown mounted, and unmounted again", async () => {
  const display = `网页服务 · ${webPort}`;
  await recordToasts();
  assert.equal(await clickRowButton("svc-candidates", display), true);
  const mounted = `${display} · 127.0.0.1:${webPort} → `;
  await waitFor(async () => (await serviceRows("svc-mounted")).some(([row]) => row.startsWith(mounted)), {
    ...patience,
    what: "the mounted service",
  });
  assert.ok((await seenToasts()).includes(`已挂载 ${display}，手机可访问 :${webPort}`));
  const rows = await serviceRows("svc-mounted");
  assert.match(rows[0][0], /^工作台 · https:\/\/.+（内建）$/);
  assert.equal(rows[0][1], null);
  const ours = rows.find(([row]) => row.startsWith(mounted));
  assert.equal(ours[1], "卸载");
  assert.doesNotMatch(ours[0], /（待生效）$/);
  assert.equal(await text("#svc-candidates"), "未发现可挂载的 localhost 网页服务。");

  await app.driver.screenshot(path.join(artifactsDir, "workbench-page.png"));

  assert.equal(await clickRowButton("svc-mounted", ours[0]), true);
  await waitFor(async () => (await serviceRows("svc-candidates")).some(([row]) => row === display), {
    ...patience,
    what: "the candidate back after the unmount",
  });
  assert.ok((await seenToasts()).includes("已卸载"));
  assert.ok((await serviceRows("svc-mounted")).every(([row]) => !row.startsWith(mounted)));
});
