// Prints the shipped size of the panel (script and stylesheet, raw and gzip) and the cost of
// one renderAll in headless Chromium. Run from ui/: `npm run bench`.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";
import { chromium } from "playwright-core";
import { build } from "vite";

const uiDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const ITERATIONS = 2_000;

function shippedSizes(distDir) {
  const assets = join(distDir, "assets");
  return readdirSync(assets).map((name) => {
    const bytes = readFileSync(join(assets, name));
    return { file: `assets/${name}`, raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
  });
}

async function renderCost(distDir, benchDir) {
  const profile = mkdtempSync(join(tmpdir(), "rdk-bench-profile-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync"],
    viewport: { width: 480, height: 760 },
  });
  try {
    const page = await context.newPage();
    const markup = readFileSync(join(distDir, "index.html"), "utf8").replace(/<script[^>]*><\/script>|<link[^>]*>/g, "");
    await page.setContent(markup);
    const css = readdirSync(join(distDir, "assets")).find((name) => name.endsWith(".css"));
    await page.addStyleTag({ content: readFileSync(join(distDir, "assets", css), "utf8") });
    await page.addScriptTag({ content: readFileSync(join(benchDir, "render-bench.js"), "utf8"), type: "module" });
    await page.waitForFunction(() => typeof window.__benchRenderAll === "function");
    await page.evaluate((n) => window.__benchRenderAll(n), 200); // warm-up
    return await page.evaluate((n) => window.__benchRenderAll(n), ITERATIONS);
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

const distDir = mkdtempSync(join(tmpdir(), "rdk-bench-dist-"));
const benchDir = mkdtempSync(join(tmpdir(), "rdk-bench-entry-"));
try {
  await build({ root: uiDir, logLevel: "warn", build: { outDir: distDir, emptyOutDir: true } });
  await build({
    root: uiDir,
    configFile: false,
    logLevel: "warn",
    build: {
      outDir: benchDir,
      emptyOutDir: true,
      lib: { entry: join(uiDir, "bench/render-entry.ts"), formats: ["es"], fileName: () => "render-bench.js" },
    },
  });

  console.log("panel shipped size");
  let raw = 0;
  let gzip = 0;
  for (const asset of shippedSizes(distDir)) {
    console.log(`  ${asset.file.padEnd(32)} ${String(asset.raw).padStart(7)} B raw  ${String(asset.gzip).padStart(6)} B gzip`);
    raw += asset.raw;
    gzip += asset.gzip;
  }
  console.log(`  ${"script + stylesheet".padEnd(32)} ${String(raw).padStart(7)} B raw  ${String(gzip).padStart(6)} B gzip`);

  const cost = await renderCost(distDir, benchDir);
  console.log(`renderAll, mean of ${ITERATIONS} in Chromium`);
  console.log(`  texts only                ${cost.renderOnlyMicros.toFixed(1)} µs`);
  console.log(`  texts + forced layout     ${cost.withLayoutMicros.toFixed(1)} µs`);
} finally {
  rmSync(distDir, { recursive: true, force: true });
  rmSync(benchDir, { recursive: true, force: true });
}
