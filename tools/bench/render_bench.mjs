// The panel's shipped size (script + stylesheet, gzip) and renderAll timed call by
// call in the real app's page (its markup, stylesheet and bridge), with a
// view-model that fills every row (ui/bench/render-entry.ts, built here).
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { gzipSync } from "node:zlib";

import { checkout, node22, startApp, stopApp } from "../../tests/e2e/harness.mjs";
import { stats, timedCallsScript } from "./page_clock.mjs";

const uiDir = path.join(checkout, "ui");
export const RENDERS = 2000;

// gzip bytes (level 9) of the built panel's scripts and stylesheets.
export function panelGzipBytes(distDir) {
  const assets = path.join(distDir, "assets");
  let bytes = 0;
  for (const name of fs.readdirSync(assets)) {
    if (/\.(js|css)$/.test(name)) bytes += gzipSync(fs.readFileSync(path.join(assets, name)), { level: 9 }).length;
  }
  return bytes;
}

async function buildRenderProbe() {
  const vite = await import(pathToFileURL(createRequire(path.join(uiDir, "package.json")).resolve("vite")));
  const outDir = fs.mkdtempSync(path.join(os.tmpdir(), "rdk-bench-render-"));
  try {
    await vite.build({
      root: uiDir,
      configFile: false,
      logLevel: "warn",
      build: {
        outDir,
        emptyOutDir: true,
        lib: { entry: path.join(uiDir, "bench", "render-entry.ts"), formats: ["iife"], name: "renderBench", fileName: () => "probe.js" },
      },
    });
    return fs.readFileSync(path.join(outDir, "probe.js"), "utf8");
  } finally {
    fs.rmSync(outDir, { recursive: true, force: true });
  }
}

// renderAll in the app's page: mean and p99 in milliseconds.
export async function renderInApp(binary) {
  const probe = await buildRenderProbe();
  const app = await startApp({ binary, env: { RDK_DAEMON_PORT: "9", ROAMDESK_NODE: node22 } });
  try {
    await app.driver.execute(probe);
    return stats(await app.driver.executeAsync(timedCallsScript("window.__benchRenderOnce", false), [RENDERS]));
  } finally {
    await stopApp(app);
  }
}
