// The built package on this machine, as a user gets it: it installs, the installed
// program starts under a virtual display and shows the panel, its launcher brings
// the running app forward, and purging it leaves none of its files. Installing
// changes the machine, so ctest runs this alone, and the package is purged at the
// end whatever happened.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { artifactsDir, freePort, invoke, node22, pressKeysIn, runTool, startApp, stopApp, waitFor } from "../../tests/e2e/harness.mjs";

const deb = process.env.RDK_DEB;
const id = "io.roamdesk.app.v2";
const program = "/usr/bin/roamdesk";
const launcher = `/usr/share/applications/${id}.desktop`;
const asRoot = process.getuid() === 0;

const dpkg = (...args) => execFileSync("dpkg", args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
function installed() {
  try {
    return dpkg("-s", "roamdesk").includes("Status: install ok installed");
  } catch {
    return false;
  }
}
const purge = () => dpkg("--purge", "roamdesk");

let files = [];
before(() => {
  if (!asRoot) return;
  if (installed()) purge(); // left by an earlier run that was killed
  dpkg("-i", deb);
  files = dpkg("-L", "roamdesk")
    .split("\n")
    .filter((entry) => entry && fs.lstatSync(entry, { throwIfNoEntry: false })?.isFile());
});
after(() => {
  if (asRoot && installed()) purge();
});

test("installs the program, launcher, metadata and icons", { skip: !asRoot && "installing needs root" }, () => {
  const expected = [program, launcher, `/usr/share/metainfo/${id}.metainfo.xml`, `/usr/share/icons/hicolor/scalable/apps/${id}.svg`];
  for (const size of [16, 24, 32, 48, 64, 128, 256, 512]) expected.push(`/usr/share/icons/hicolor/${size}x${size}/apps/${id}.png`);
  for (const file of expected) assert.ok(files.includes(file), `${file} in the package`);
  // The resource directory is the service's to fill; the package ships nothing there.
  assert.ok(!files.some((file) => file.startsWith("/usr/lib/roamdesk")));

  const sizes = expected.filter((file) => file.endsWith(".png"));
  fs.mkdirSync(artifactsDir, { recursive: true });
  execFileSync("montage", ["-font", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "-label", "%wx%h", ...sizes,
    "-background", "#e8e8e8", "-geometry", "+12+12",
    path.join(artifactsDir, "launcher-icons.png")]);
});

test("the installed program shows the panel, and its launcher brings the running app forward", { skip: !asRoot && "installing needs root" }, async () => {
  // Node.js 22 is there, so only the missing manager script can fail the workbench status.
  const app = await startApp({ binary: program, env: { RDK_DAEMON_PORT: String(await freePort()), ROAMDESK_NODE: node22 } });
  const visibility = () => app.driver.execute("return document.visibilityState");
  try {
    await waitFor(() => app.driver.execute("return document.readyState === 'complete' && !!document.getElementById('status-text')"), {
      what: "the panel",
    });
    assert.equal(await app.driver.execute("return location.href"), "roamdesk://app/index.html");
    await app.driver.screenshot(path.join(artifactsDir, "installed-main-window.png"));
    // A release build has no checkout to fall back to: the resources alone count.
    assert.deepEqual(await invoke(app, "console_status"), {
      ok: false,
      error: "找不到 roamdesk-ui-manager.js（App 包资源与开发目录都不存在）",
    });
    // The window class is the launcher's StartupWMClass.
    const windows = await runTool("xdotool", ["search", "--onlyvisible", "--classname", `^${id.replaceAll(".", "\\.")}$`], { env: app.env });
    assert.ok(windows.trim(), "a window of class io.roamdesk.app.v2");
    // The tray image and the installed icon are one drawing.
    const trayImage = path.join(app.home, ".cache", id, "icons", "roamdesk-tray.png");
    const icon = `/usr/share/icons/hicolor/32x32/apps/${id}.png`;
    const difference = await runTool("sh", ["-c", `compare -metric RMSE '${trayImage}' '${icon}' null: 2>&1 || true`]);
    assert.ok(Number(difference.match(/\(([\d.e-]+)\)/)[1]) < 0.05, `tray image against the icon: ${difference}`);

    await pressKeysIn(app, "Roamdesk", "ctrl+w");
    await waitFor(async () => (await visibility()) === "hidden", { what: "the window to hide" });
    await runTool("gio", ["launch", launcher], { env: app.env });
    await waitFor(async () => (await visibility()) === "visible", { what: "the launcher to bring the window back" });
  } finally {
    await stopApp(app);
  }
});

test("purging removes every file it installed", { skip: !asRoot && "installing needs root" }, () => {
  assert.ok(files.length > 0);
  purge();
  assert.equal(installed(), false);
  assert.deepEqual(files.filter((file) => fs.existsSync(file)), []);
  assert.equal(fs.existsSync("/usr/share/doc/roamdesk"), false);
});
