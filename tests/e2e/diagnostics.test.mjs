// The log and the diagnostics bundle of the real app: the daemon, the manager
// and the install script fail in turn, and each failure is found in the log and
// in a bundle made both ways (the panel's export and `roamdesk --diagnostics`
// beside the running app). No secret of the home reaches either.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { appBinary, invoke, makeHome, runTool, startApp, stopApp, waitFor } from "./harness.mjs";

const autoLoginTicket = "auto-e2e-ticket-7788";
const adminPassword = "Adm1n-e2e-Pw";
const daemonToken = "dmn-e2e-token-9911";

function write(file, text, mode = 0o644) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text, { mode });
}

// Resources whose Node.js (a shell script: the shipped runtime needs no version
// check) fails every manager run, and whose install script fails; a pkexec that
// runs its command as is, and an opener that records what it was asked to open.
function failingSetup(home) {
  const resources = path.join(home, "resources");
  const bin = path.join(home, "bin");
  write(path.join(resources, "desktop", "app-tools", "roamdesk-ui-manager.js"), "// never run\n");
  write(path.join(resources, "runtime", "bin", "node"),
        `#!/bin/sh\necho '{"ok":false,"error":"组件下载失败（e2e）"}'\nexit 1\n`, 0o755);
  write(path.join(resources, "install-daemon.sh"), "echo 'e2e: no space left on device' >&2\nexit 3\n");
  write(path.join(bin, "pkexec"), '#!/bin/sh\nexec "$@"\n', 0o755);
  write(path.join(bin, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$1" > '${path.join(home, "opened")}'\n`, 0o755);
  // A daemon token the daemon will never accept (nothing listens), and the workbench's secrets.
  write(path.join(home, ".roamdesk", "v2", "api-token"), `${daemonToken}\n`, 0o600);
  write(path.join(home, ".roamdesk", "v2", "config.json"),
        JSON.stringify({ ui: { port: 3001, autoLoginToken: autoLoginTicket, adminPassword } }), 0o600);
  return {
    ROAMDESK_RESOURCE_DIR: resources,
    PATH: `${bin}:${process.env.PATH}`,
    RDK_DAEMON_PORT: "1",
  };
}

async function unpack(archive) {
  const into = fs.mkdtempSync(path.join(path.dirname(archive), "unpacked-"));
  await runTool("tar", ["-xzf", archive, "-C", into]);
  const files = {};
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else files[path.relative(into, full).split(path.sep).slice(1).join("/")] = fs.readFileSync(full, "utf8");
    }
  };
  walk(into);
  return files;
}

const failures = [
  /WARN command: daemon_status: failed: 无法连接 roamdesk-daemon/,
  /WARN manager: status: failed: 组件下载失败（e2e） \(node .*runtime\/bin\/node, exit 1, \d+ ms\)/,
  /ERROR install: install script failed; stdout: ; stderr: e2e: no space left on device/,
  /WARN command: install_daemon: failed: 安装失败：e2e: no space left on device/,
];

function assertFindsEachFailure(text, where) {
  for (const failure of failures) assert.match(text, failure, `${where} lacks ${failure}`);
  for (const secret of [autoLoginTicket, adminPassword, daemonToken]) {
    assert.ok(!text.includes(secret), `${where} holds the secret ${secret}`);
  }
}

let app;
let home;

before(async () => {
  home = makeHome();
  app = await startApp({ home, env: failingSetup(home) });
});

after(async () => {
  if (app) await stopApp(app);
  fs.rmSync(home, { recursive: true, force: true });
});

test("each failure reaches the log and both bundles, no secret does", async () => {
  assert.equal((await invoke(app, "daemon_status")).ok, false);
  const manager = await invoke(app, "console_status");
  assert.match(manager.error, /组件下载失败（e2e）/);
  const install = await invoke(app, "install_daemon");
  assert.match(install.error, /^安装失败：e2e: no space left on device/);

  const log = path.join(home, ".local", "state", "roamdesk", "roamdesk.log");
  await waitFor(() => fs.existsSync(log) && failures.every((failure) => failure.test(fs.readFileSync(log, "utf8"))), {
    what: "every failure in the log",
  });
  assertFindsEachFailure(fs.readFileSync(log, "utf8"), "the log");
  assert.equal(fs.statSync(log).mode & 0o777, 0o600);
  assert.equal(fs.statSync(path.dirname(log)).mode & 0o777, 0o700);

  // The panel's export: into the home folder (no download folder set up), shown by the opener.
  const exported = await invoke(app, "app_export_diagnostics");
  assert.ok(exported.ok, exported.error);
  assert.equal(path.dirname(exported.value.path), home);
  assert.match(path.basename(exported.value.path), /^roamdesk-diagnostics-\d{8}-\d{6}\.tar\.gz$/);
  // The opener is handed off, not waited for: it may run after the command's reply.
  const opened = path.join(home, "opened");
  await waitFor(() => fs.existsSync(opened) && fs.readFileSync(opened, "utf8").endsWith("\n"), {
    what: "the opener to be asked",
  });
  assert.equal(fs.readFileSync(opened, "utf8").trim(), `file://${home}`);
  const fromPanel = await unpack(exported.value.path);
  assertFindsEachFailure(fromPanel["logs/roamdesk.log"], "the panel's bundle");
  assert.match(fromPanel["manager-status.txt"], /failed: 组件下载失败（e2e）/);
  assert.match(fromPanel["summary.txt"], /Session type: x11/);

  // The command line beside the running app, without a display.
  const cliArchive = path.join(home, "cli-bundle.tar.gz");
  const env = { ...app.env };
  delete env.DISPLAY;
  const printed = await runTool(appBinary, ["--diagnostics", cliArchive], { env, timeout: 30000 });
  assert.equal(printed, `${cliArchive}\n`);
  const fromCli = await unpack(cliArchive);
  assertFindsEachFailure(fromCli["logs/roamdesk.log"], "the command line's bundle");
  for (const [name, text] of Object.entries(fromCli)) {
    for (const secret of [autoLoginTicket, adminPassword, daemonToken]) assert.ok(!text.includes(secret), `${name}: ${secret}`);
  }
  assert.match(fromCli["config.json"], /"autoLoginToken": "<token: 20 chars>"/);
});
