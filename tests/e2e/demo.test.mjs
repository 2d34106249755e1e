// scripts/demo.sh without a display, run by a user whose HOME and XDG base directories
// lie elsewhere: it saves its screenshots and writes nothing into those folders.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";

import { checkout, endTree, within } from "./harness.mjs";

function filesBelow(dir) {
  return fs.readdirSync(dir, { recursive: true }).filter((entry) => !fs.statSync(path.join(dir, entry)).isDirectory());
}

test("the demo signs in with a password that begins with \"-\" and writes nothing outside its own home", async () => {
  const started = Date.now();
  const user = fs.mkdtempSync(path.join(os.tmpdir(), "rdk-demo-user-"));
  // A password that begins with "-", which a tool reading it as an option would refuse.
  const env = {
    PATH: process.env.PATH,
    LANG: "C.UTF-8",
    RDK_BUILD_DIR: process.env.RDK_BUILD_DIR || "build",
    RDK_DEMO_PASSWORD: "-KxnLmGbjL3z",
  };
  for (const [name, dir] of Object.entries({
    HOME: "home",
    XDG_CONFIG_HOME: "config",
    XDG_DATA_HOME: "data",
    XDG_CACHE_HOME: "cache",
    XDG_STATE_HOME: "state",
  })) {
    env[name] = path.join(user, dir);
    fs.mkdirSync(env[name]);
  }
  const demo = spawn("bash", [path.join(checkout, "scripts", "demo.sh")], { env, stdio: ["ignore", "pipe", "pipe"] });
  let said = "";
  demo.stdout.on("data", (chunk) => (said += chunk));
  demo.stderr.on("data", (chunk) => (said += chunk));
  try {
    const [code] = await within(once(demo, "exit"), 400000, "the demo to end");
    assert.equal(code, 0, said);
    assert.deepEqual(filesBelow(user), [], "written outside the demo's home");
    for (const shot of ["main-window.png", "console-window.png", "tray-icon.png"]) {
      const saved = path.resolve(checkout, env.RDK_BUILD_DIR, "artifacts", "demo", shot);
      assert.ok(fs.statSync(saved).mtimeMs >= started, `${shot} saved`);
    }
  } finally {
    await endTree(demo);
    fs.rmSync(user, { recursive: true, force: true });
  }
});
