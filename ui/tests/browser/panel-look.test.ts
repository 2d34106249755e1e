import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { installFakePageApi, type Script } from "./fake-page-api";
import { serveDirectory, type StaticServer } from "./static-server";

// The production build of the panel in headless Chromium, against scripted native replies.
// Screenshots land in build/artifacts/panel/ for a look by eye.

const uiDir = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const artifactsDir = process.env.RDK_ARTIFACTS_DIR ?? resolve(uiDir, "../build/artifacts/panel");

const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

const MB = 1_048_576;
const network = { deviceId: "mac-7f3a9c21d4e8", uid: "u-1", authBound: true };
const workbenchUp = {
  console_status: { value: { running: true, healthy: true } },
  console_config: {
    value: { ui: { port: 3001, autoLoginToken: "tk-42", adminUser: "admin", adminPassword: "c0rrect-h0rse" }, telemetryOptIn: true },
  },
};
const commonReplies: Script = {
  update_tray: { value: null },
  probe_full_disk_access: { value: { fda: "ok" } },
  app_settings_get: { value: { autostart: false, trayVisible: true, autoOpenConsole: true } },
  console_start: { value: { ok: true } },
  ...workbenchUp,
};
const daemonWith = (transport: object, extra: object = {}) => ({
  daemon_status: {
    value: {
      version: "2.0.0-beta.11",
      network,
      transport,
      traffic: { rxBytes: 12.4 * MB, txBytes: 3.1 * MB },
      runtime: { uptimeSec: 5_460, startCount: 2 },
      ports: { onContract: true, control: 19527, discovery: 19528 },
      auth: { hasToken: true },
      ...extra,
    },
  },
});

let dataDir: string;
let profileDir: string;
let server: StaticServer;
let context: BrowserContext;

beforeAll(async () => {
  dataDir = mkdtempSync(join(tmpdir(), "rdk-panel-dist-"));
  profileDir = mkdtempSync(join(tmpdir(), "rdk-panel-profile-"));
  await build({ root: uiDir, logLevel: "warn", build: { outDir: dataDir, emptyOutDir: true } });
  // Served beside the panel, so the page's own policy lets it load.
  copyFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), join(dataDir, "axe.min.js"));
  server = await serveDirectory(dataDir);
  context = await chromium.launchPersistentContext(profileDir, {
    executablePath: "/usr/bin/chromium",
    args: CHROMIUM_ARGS,
    viewport: { width: 480, height: 760 },
  });
  mkdirSync(artifactsDir, { recursive: true });
});

afterAll(async () => {
  await context?.close();
  await server?.close();
  rmSync(dataDir, { recursive: true, force: true });
  rmSync(profileDir, { recursive: true, force: true });
});

interface Opened {
  page: Page;
  problems: string[];
}

// `platform`: what the shell says it runs on (none: the macOS shell). The shell's page script
// also marks the root element, which WebKit has made by then; Chromium makes it later.
// `language`: the shell's choice, with the page it serves for it (none: Chinese).
async function open(script: Script, platform?: string, language?: "en"): Promise<Opened> {
  const page = await context.newPage();
  if (language) await page.addInitScript((name) => Object.defineProperty(window, "roamdeskLanguage", { value: name }), language);
  if (platform) {
    await page.addInitScript((name) => {
      Object.defineProperty(window, "roamdeskPlatform", { value: name });
      new MutationObserver((_, observer) => {
        if (!document.documentElement) return;
        document.documentElement.dataset.platform = name;
        observer.disconnect();
      }).observe(document, { childList: true });
    }, platform);
  }
  const problems: string[] = [];
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(message.text());
  });
  await page.addInitScript(installFakePageApi, { ...commonReplies, ...script });
  await page.goto(`${server.origin}/${language ? `index.${language}.html` : ""}`);
  return { page, problems };
}

async function shoot(page: Page, name: string): Promise<void> {
  await page.screenshot({ path: join(artifactsDir, `${name}.png`), fullPage: true });
}

const text = (page: Page, id: string) => page.locator(`#${id}`).textContent();
const style = (page: Page, selector: string, property: string) =>
  page.locator(selector).first().evaluate((element, name) => getComputedStyle(element).getPropertyValue(name), property);

describe("panel in Chromium", () => {
  it("home without a daemon", async () => {
    const { page, problems } = await open({ daemon_status: { error: "无法连接 daemon" }, console_status: { error: "工作台未安装" } });
    await page.locator("#status-text", { hasText: "daemon 未连接" }).waitFor();
    await page.locator("#daemon-banner").waitFor();
    await shoot(page, "home-no-daemon");

    expect(await style(page, "#lamp", "background-color")).toBe("rgb(255, 107, 74)");
    expect(await page.locator("#btn-connect").isDisabled()).toBe(true);
    expect(await style(page, "#daemon-banner", "border-top-color")).toBe("rgb(178, 106, 0)");
    expect(await text(page, "cloud-state")).toBe("工作台未安装");
    const tray = await page.evaluate(() => (window as any).__rdkCalls.filter((c: any) => c.command === "update_tray").at(-1));
    expect(tray.args).toEqual({
      state: "error",
      statusText: "daemon 未连接",
      connected: false,
      daemonOk: false,
      desktopNotices: true,
      trayShowsState: false,
      linkEndsAsked: 0,
    });
    expect(problems).toEqual([]);
    await page.close();
  });

  it("connecting", async () => {
    // A daemon in a network but bound to no account yet, with the data plane off, is connected at
    // start-up (one bound to an account waits for somebody signed in here).
    const unbound = { network: { deviceId: network.deviceId, uid: null, authBound: false } };
    const { page, problems } = await open({ ...daemonWith({ running: false }, unbound), daemon_connect: { pending: true } });
    await page.locator("#btn-connect", { hasText: "连接中…" }).waitFor();
    await page.locator("#status-text", { hasText: "连接中…" }).waitFor();
    await shoot(page, "connecting");

    expect(await style(page, "#lamp", "background-color")).toBe("rgb(178, 106, 0)");
    expect(await page.locator("#btn-connect").isDisabled()).toBe(true);
    expect(problems).toEqual([]);
    await page.close();
  });

  it("P2P", async () => {
    const { page, problems } = await open(daemonWith({ running: true, peerState: "connected", pairType: "p2p", rttMs: 12 }));
    await page.locator("#status-text", { hasText: "P2P 直连" }).waitFor();
    await page.locator("#local-url:not([disabled])").waitFor();
    await shoot(page, "p2p");

    expect(await style(page, "#lamp", "background-color")).toBe("rgb(10, 138, 95)");
    expect(await text(page, "net-link")).toBe("Mac ↔ 手机 直连（12 ms）");
    expect(await text(page, "btn-connect")).toBe("断开");
    expect(await style(page, "#btn-connect", "background-color")).toBe("rgb(17, 17, 17)");
    expect(await style(page, "#status-text", "font-size")).toBe("30px");
    expect(await style(page, "#status-text", "font-weight")).toBe("800");
    expect(await style(page, "#admin-pw", "letter-spacing")).toBe("1px");
    expect(problems).toEqual([]);
    await page.close();
  });

  it("relay with RTT", async () => {
    const { page, problems } = await open(
      daemonWith({ running: true, peerState: "connected", pairType: "relay", relayAddr: "turn-hk.roamdesk.io:3478", rttMs: 48 }),
    );
    await page.locator("#status-text", { hasText: "TURN 中转" }).waitFor();
    await page.locator("#local-url:not([disabled])").waitFor();
    await page.evaluate(() => (window as any).__rdkEmit("tray-console-error", "端口 3001 未就绪"));
    await page.locator("#toast", { hasText: "打开工作台失败：端口 3001 未就绪" }).waitFor();
    await shoot(page, "relay-rtt");

    expect(await style(page, "#lamp", "background-color")).toBe("rgb(123, 201, 111)");
    expect(await text(page, "status-sub")).toBe("relay turn-hk.roamdesk.io:3478 · RTT 48 ms · deviceId mac-7f3a…");
    expect(await text(page, "net-link")).toBe("Mac → TURN 中继 → 手机｜端到端 48 ms");
    expect(await style(page, "#toast", "position")).toBe("fixed");
    expect(await style(page, "#toast", "top")).toBe("44px");
    expect(problems).toEqual([]);
    await page.close();
  });

  it("settings page", async () => {
    const { page, problems } = await open(
      daemonWith(
        { running: true, peerState: "connected", pairType: "p2p", rttMs: 12 },
        { ports: { onContract: false, control: 19627, discovery: 19628, contract: { control: 19527 }, contractFree: { control: false } } },
      ),
    );
    await page.locator("#status-text", { hasText: "P2P 直连" }).waitFor();
    await page.locator('.tab[data-tab="settings"]').click();
    await page.locator("#about-app", { hasText: "Roamdesk macOS 2.0.0-beta.11" }).waitFor();
    await page.locator("#daemon-ports-hint").waitFor();
    await shoot(page, "settings");

    expect(await text(page, "daemon-facts")).toBe("运行 1 小时 31 分钟 · 累计启动 2 次 · v2.0.0-beta.11");
    expect(await page.locator("#tray-visible-toggle").isChecked()).toBe(true);
    expect(await page.locator("#telemetry-toggle").isChecked()).toBe(true);
    expect(await style(page, ".band", "background-color")).toBe("rgb(17, 17, 17)");
    expect(await page.locator(".band img").evaluate((img: HTMLImageElement) => [img.naturalWidth, img.height])).toEqual([420, 40]);
    expect(await style(page, ".tab.active", "border-bottom-width")).toBe("2px");
    expect(problems).toEqual([]);
    await page.close();
  });

  it("Linux faces, and a steady hero at the minimum window size", async () => {
    const downloading = { received: 147.5 * MB, total: 320 * MB, at: Date.now() };
    const { page, problems } = await open({
      ...daemonWith({ running: true, peerState: "idle" }),
      console_status: { value: { running: false, healthy: false, component: downloading } },
    });
    await page.setViewportSize({ width: 420, height: 620 });
    await page.locator("#status-text", { hasText: "下载工作台组件 147.5/320.0 MB" }).waitFor();
    await shoot(page, "linux-minimum-size");

    // One line, inside the hero, digits of one width.
    const hero = await page.locator("#status-text").evaluate((element) => {
      const style = getComputedStyle(element);
      return {
        lines: Math.round(element.getBoundingClientRect().height / parseFloat(style.lineHeight)),
        fits: element.scrollWidth <= element.clientWidth,
        digits: style.fontVariantNumeric,
      };
    });
    expect(hero).toEqual({ lines: 1, fits: true, digits: "tabular-nums" });
    expect(await page.locator("#net-traffic").evaluate((element: HTMLElement) => element.innerText)).toBe("↓ 12.4 MB  ↑ 3.1 MB");
    // No workbench yet: the dash is a plain value, not a link.
    expect(await text(page, "local-url")).toBe("—");
    expect(await style(page, "#local-url", "text-decoration-line")).toBe("none");
    expect(await style(page, "#local-url", "opacity")).toBe("1");

    // Latin and Chinese come from the one CJK face, in the text and in the code fields.
    const widthIn = (font: string, sample: string) =>
      page.evaluate(
        ([font, sample]) => {
          const probe = document.createElement("span");
          probe.style.font = font;
          probe.textContent = sample;
          document.body.append(probe);
          const width = probe.getBoundingClientRect().width;
          probe.remove();
          return width;
        },
        [font, sample],
      );
    const sample = "Roamdesk 2.0 连接";
    const text14 = await style(page, "body", "font-family");
    const mono12 = await style(page, "#admin-pw", "font-family");
    expect(await widthIn(`14px ${text14}`, sample)).toBe(await widthIn('14px "Noto Sans CJK SC"', sample));
    expect(await widthIn(`12px ${mono12}`, sample)).toBe(await widthIn('12px "Noto Sans Mono CJK SC"', sample));
    expect(await widthIn('14px "DejaVu Sans"', sample)).not.toBe(await widthIn('14px "Noto Sans CJK SC"', sample));
    expect(problems).toEqual([]);
    await page.close();
  });

  it("permission lock", async () => {
    const { page, problems } = await open({
      ...daemonWith({ running: true, peerState: "idle" }),
      probe_full_disk_access: { value: { fda: "denied" } },
    });
    await page.locator("#page-permission").waitFor();
    await page.locator("#perm-state", { hasText: "当前：完全磁盘访问未授权（手机端文件 / Git 不可用）" }).waitFor();
    await shoot(page, "permission-lock");

    expect(await page.locator("#tabs").isHidden()).toBe(true);
    expect(await page.locator("#page-home").isHidden()).toBe(true);
    expect(await page.locator(".perm-logo").evaluate((img: HTMLImageElement) => [img.naturalWidth, img.width, img.alt])).toEqual([
      420,
      160,
      "两台设备一条线",
    ]);
    expect(problems).toEqual([]);
    await page.close();
  });

  it("workbench page", async () => {
    const { page, problems } = await open({
      ...daemonWith({ running: true, peerState: "connected", pairType: "p2p", rttMs: 12 }),
      console_config: {
        value: {
          ...workbenchUp.console_config.value,
          claudePath: null,
          providers: [
            { label: "终端环境", source: "shell", isDefault: true, host: "api.anthropic.com", tokenPreview: "sk-ant…9f2c" },
            { label: "<b>Kimi</b>", source: "cc-switch", isDefault: false, host: "api.moonshot.cn", model: "kimi-k2" },
          ],
        },
      },
      daemon_services: {
        value: {
          services: [
            { name: "工作台", url: "https://t.roamdesk.io/d/7f3a/", builtin: true, localPort: 0, externalPort: 443, running: true },
            { name: "localhost:8888", localPort: 8888, externalPort: 20001, running: false },
          ],
        },
      },
      daemon_services_discover: { value: { candidates: [{ name: "localhost:5173", localPort: 5173, kind: "website" }] } },
      daemon_doctor: {
        value: {
          transport: { running: true },
          turn: [
            { name: "tokyo", host: "turn-tyo.roamdesk.io:3478", latencyMs: 42 },
            { name: "frankfurt", host: "turn-fra.roamdesk.io:3478", latencyMs: null },
          ],
        },
      },
    });
    await page.locator("#status-text", { hasText: "P2P 直连" }).waitFor();
    await page.locator('.tab[data-tab="details"]').click();
    await page.locator("#doctor-body", { hasText: "不可达" }).waitFor();
    await page.locator("#svc-candidates .svc-row").waitFor();
    await page.locator("#provider-list .provider-row").first().waitFor();
    await shoot(page, "workbench");

    const rows = page.locator("#provider-list .provider-row");
    expect(await style(page, ".provider-row", "font-size")).toBe("13px");
    expect(await style(page, ".provider-row", "padding-top")).toBe("8px");
    expect(await style(page, ".provider-row", "border-bottom")).toBe("1px solid rgb(226, 226, 226)");
    expect(await rows.last().evaluate((row) => getComputedStyle(row).borderBottomWidth)).toBe("0px");
    expect(await style(page, ".badge:not(.ok)", "font-size")).toBe("11px");
    expect(await style(page, ".badge:not(.ok)", "margin-left")).toBe("4px");
    expect(await style(page, ".badge:not(.ok)", "color")).toBe("rgb(102, 102, 102)");
    expect(await style(page, ".badge:not(.ok)", "border")).toBe("1px solid rgb(226, 226, 226)");
    expect(await style(page, ".badge.ok", "color")).toBe("rgb(10, 138, 95)");
    expect(await style(page, ".badge.ok", "border-top-color")).toBe("rgb(10, 138, 95)");
    expect(await rows.last().locator("b").textContent()).toBe("<b>Kimi</b>");
    expect(await page.locator("#claude-missing").isVisible()).toBe(true);
    expect(await style(page, "#doctor-body", "white-space")).toBe("pre-wrap");
    expect(await style(page, "#doctor-body", "user-select")).toBe("text");
    expect(problems).toEqual([]);
    await page.close();
  });

  it("QR gate while nobody is signed in", async () => {
    const { page, problems } = await open(daemonWith({ running: true, peerState: "idle" }));
    const gate = page.locator("#qr-gate");
    await gate.waitFor();
    await page.locator("#qr-gate.pulse").waitFor();
    expect(await style(page, "#qr-gate", "animation-name")).toBe("rdk-gate-pulse");
    // After its two pulses the gate rests at its own size.
    await page.waitForFunction(() => document.getAnimations().length === 0);
    await gate.screenshot({ path: join(artifactsDir, "qr-gate.png") });

    expect(await style(page, "#qr-mosaic", "filter")).toBe("blur(1.5px) grayscale(1)");
    expect(await style(page, "#qr-mosaic", "opacity")).toBe("0.55");
    expect(await style(page, "#qr-mosaic", "border-top-left-radius")).toBe("8px");
    expect(await page.locator("#qr-mosaic").evaluate((c: HTMLCanvasElement) => [c.width, c.offsetWidth])).toEqual([240, 256]);
    // The top-left finder: dark outside, a light ring one cell (240/21 px) in.
    const pixels = await page.locator("#qr-mosaic").evaluate((c: HTMLCanvasElement) => {
      const ctx = c.getContext("2d")!;
      return [Array.from(ctx.getImageData(3, 3, 1, 1).data), Array.from(ctx.getImageData(17, 17, 1, 1).data)];
    });
    expect(pixels).toEqual([
      [26, 26, 26, 255],
      [255, 255, 255, 255],
    ]);
    expect(await page.locator("#qr-box").isHidden()).toBe(true);
    expect(await page.locator("#qr-hint").isHidden()).toBe(true);
    expect(problems).toEqual([]);
    await page.close();
  });
});

// Text against the first opaque background behind it, as WCAG's contrast ratio; the texts
// under 4.5:1 as "selector ratio". Disabled controls are exempt. Serialised into the page.
function lowContrastTexts(): string[] {
  const channels = (colour: string) => colour.match(/[\d.]+/g)!.map(Number);
  const luminance = ([r, g, b]: number[]) => {
    const linear = (c: number) => (c / 255 <= 0.03928 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  };
  const backgroundOf = (element: Element | null): number[] => {
    for (; element; element = element.parentElement) {
      const colour = channels(getComputedStyle(element).backgroundColor);
      if (colour.length < 4 || colour[3] === 1) return colour;
    }
    return [255, 255, 255];
  };
  const found: string[] = [];
  for (const element of document.querySelectorAll("body *")) {
    const ownText = [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.textContent!.trim());
    if (!ownText || !element.checkVisibility({ opacityProperty: true }) || element.closest(":disabled")) continue;
    const [light, dark] = [luminance(channels(getComputedStyle(element).color)), luminance(backgroundOf(element))].sort((a, b) => b - a);
    const ratio = (light + 0.05) / (dark + 0.05);
    if (ratio < 4.5) found.push(`${element.id ? `#${element.id}` : element.className || element.tagName} ${ratio.toFixed(2)}`);
  }
  return found;
}

// A daemon with the data plane up over P2P and nobody signed in, and the workbench page's
// lists and self-check filled, as the theme and accessibility passes draw them.
const signedOutP2P = daemonWith({ running: true, peerState: "connected", pairType: "p2p", rttMs: 12 });
const workbenchFilled: Script = {
  ...signedOutP2P,
  daemon_services: { value: { services: [{ name: "localhost:8888", localPort: 8888, externalPort: 20001, running: true }] } },
  daemon_services_discover: { value: { candidates: [{ name: "localhost:5173", localPort: 5173, kind: "website" }] } },
  daemon_doctor: { value: { transport: { running: true }, turn: [{ name: "tokyo", host: "turn-tyo.roamdesk.io:3478", latencyMs: 42 }] } },
};

describe("panel in the desktop's light and dark themes, at scale 1 and 2", () => {
  const pages: Array<{ name: string; script: Script; show: (page: Page) => Promise<unknown> }> = [
    { name: "home", script: signedOutP2P, show: (page) => page.locator("#qr-gate").waitFor() },
    {
      name: "workbench",
      script: workbenchFilled,
      show: async (page) => {
        await page.locator("#status-text", { hasText: "P2P 直连" }).waitFor();
        await page.locator('.tab[data-tab="details"]').click();
        await page.locator("#doctor-body", { hasText: "tokyo" }).waitFor();
      },
    },
    {
      name: "settings",
      script: signedOutP2P,
      show: async (page) => {
        await page.locator("#status-text", { hasText: "P2P 直连" }).waitFor();
        await page.locator('.tab[data-tab="settings"]').click();
        await page.locator("#about-app").waitFor();
      },
    },
  ];

  for (const { name, script, show } of pages) {
    it(name, async () => {
      const { page, problems } = await open(script, "linux");
      await show(page);
      await page.waitForFunction(() => document.getAnimations().length === 0);
      const screen = await context.newCDPSession(page);
      const background = () => style(page, "body", "background-color");
      for (const scale of [1, 2]) {
        await screen.send("Emulation.setDeviceMetricsOverride", { width: 480, height: 760, deviceScaleFactor: scale, mobile: false });
        // The desktop switches while the page shows: the page follows without a reload.
        await page.emulateMedia({ colorScheme: "light" });
        expect(await background()).toBe("rgb(255, 255, 255)");
        await shoot(page, `theme-light-${name}-scale${scale}`);
        await page.emulateMedia({ colorScheme: "dark" });
        expect(await background()).toBe("rgb(10, 10, 10)");
        await shoot(page, `theme-dark-${name}-scale${scale}`);
      }
      expect(await page.evaluate(lowContrastTexts)).toEqual([]);
      expect(problems).toEqual([]);
      await page.close();
    });
  }

  it("keeps the accents, the lamp colours, light tiles under the codes and the white logos on dark", async () => {
    const { page } = await open(daemonWith({ running: true, peerState: "connected", pairType: "relay", rttMs: 48 }), "linux");
    await page.emulateMedia({ colorScheme: "dark" });
    await page.locator("#status-text", { hasText: "TURN 中转" }).waitFor();
    expect(await style(page, "#lamp", "background-color")).toBe("rgb(123, 201, 111)");
    expect(await style(page, ":root", "--rdk-accent")).toBe("#ff6b4a");
    expect(await style(page, ":root", "--rdk-ok")).toBe("#0a8a5f");
    expect(await style(page, ":root", "--rdk-warn")).toBe("#b26a00");
    // The code is black on white for the scanners, its pixels squares at any scale.
    expect(await style(page, "#qr-canvas", "background-color")).toBe("rgb(255, 255, 255)");
    expect(await style(page, "#qr-canvas", "image-rendering")).toBe("pixelated");
    expect(await style(page, "#qr-mosaic", "background-color")).toBe("rgb(255, 255, 255)");
    expect(await style(page, ".band", "background-color")).toBe("rgb(0, 0, 0)");
    expect(await style(page, ".band-word", "color")).toBe("rgb(255, 255, 255)");
    expect(await style(page, ".perm-logo", "content")).toMatch(/\/brand\/motif-white\.svg/);
    await page.close();
  });

  it("keeps macOS on the light look when its desktop prefers dark", async () => {
    const { page } = await open(daemonWith({ running: true, peerState: "connected", pairType: "relay", rttMs: 48 }));
    await page.emulateMedia({ colorScheme: "dark" });
    await page.locator("#status-text", { hasText: "TURN 中转" }).waitFor();
    expect(await style(page, "body", "background-color")).toBe("rgb(255, 255, 255)");
    expect(await style(page, "body", "color")).toBe("rgb(17, 17, 17)");
    expect(await style(page, ":root", "color-scheme")).toBe("light");
    expect(await style(page, ".perm-logo", "content")).not.toMatch(/motif-white/);
    await shoot(page, "theme-dark-desktop-macos-home");
    await page.close();
  });
});

describe("accessibility: axe-core's WCAG A/AA and best-practice rules", () => {
  const ready = (page: Page) => page.locator("#lamp[data-state='p2p']").waitFor();
  const toTab = (tab: string) => async (page: Page) => {
    await ready(page);
    await page.locator(`.tab[data-tab="${tab}"]`).click();
  };
  const pages: Array<{ name: string; script: Script; show: (page: Page) => Promise<unknown>; platform?: string }> = [
    { name: "home", script: signedOutP2P, show: (page) => page.locator("#qr-gate").waitFor(), platform: "linux" },
    {
      name: "home without a daemon",
      script: { daemon_status: { error: "no daemon" }, console_status: { error: "no workbench" } },
      show: (page) => page.locator("#daemon-banner").waitFor(),
      platform: "linux",
    },
    {
      name: "workbench",
      script: workbenchFilled,
      show: async (page) => {
        await toTab("details")(page);
        await page.locator("#doctor-body", { hasText: "tokyo" }).waitFor();
      },
      platform: "linux",
    },
    {
      name: "settings",
      script: signedOutP2P,
      show: async (page) => (await toTab("settings")(page), page.locator("#about-app").waitFor()),
      platform: "linux",
    },
    // The permission page exists only where Full Disk Access does (the macOS shell).
    {
      name: "permission lock",
      script: { ...signedOutP2P, probe_full_disk_access: { value: { fda: "denied" } } },
      show: (page) => page.locator("#page-permission").waitFor(),
    },
  ];

  for (const language of [undefined, "en"] as const) {
    for (const { name, script, show, platform } of pages) {
      it(`${name}, ${language ?? "zh-CN"}`, async () => {
        const { page, problems } = await open(script, platform, language);
        await show(page);
        await page.waitForFunction(() => document.getAnimations().length === 0);
        await page.addScriptTag({ url: "/axe.min.js" });
        // Linux follows the desktop's theme: both are checked there.
        for (const colorScheme of platform ? (["light", "dark"] as const) : (["light"] as const)) {
          await page.emulateMedia({ colorScheme });
          const violations = await page.evaluate(async () => {
            const axe = (window as any).axe;
            const tags = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa", "best-practice"];
            const { violations } = await axe.run(document, { runOnly: { type: "tag", values: tags } });
            return violations.map((v: any) => `${v.id}: ${v.nodes.map((n: any) => n.target.join(" ")).join(", ")}`);
          });
          expect(violations, colorScheme).toEqual([]);
        }
        expect(problems).toEqual([]);
        await page.close();
      });
    }
  }

  it("moves along the tabs with the arrows, Home and End, with one tab in the Tab order and the focus drawn", async () => {
    const { page, problems } = await open(signedOutP2P, "linux");
    await ready(page);
    const state = () =>
      page.evaluate(() => ({
        focused: document.activeElement?.id,
        selected: document.querySelector('[role="tab"][aria-selected="true"]')?.id,
        inTabOrder: [...document.querySelectorAll<HTMLElement>('[role="tab"]')].filter((tab) => tab.tabIndex === 0).map((tab) => tab.id),
        shown: document.querySelector<HTMLElement>('[role="tabpanel"]:not([hidden])')?.id,
      }));
    await page.keyboard.press("Tab");
    expect(await state()).toEqual({ focused: "tab-home", selected: "tab-home", inTabOrder: ["tab-home"], shown: "page-home" });
    expect(await style(page, "#tab-home", "outline-style")).toBe("solid");
    for (const [key, tab] of [
      ["ArrowRight", "details"],
      ["ArrowRight", "settings"],
      ["ArrowRight", "home"],
      ["ArrowLeft", "settings"],
      ["Home", "home"],
      ["End", "settings"],
    ]) {
      await page.keyboard.press(key);
      expect(await state(), key).toEqual({ focused: `tab-${tab}`, selected: `tab-${tab}`, inTabOrder: [`tab-${tab}`], shown: `page-${tab}` });
    }
    // Tab leaves the bar for the page instead of visiting the other tabs.
    await page.keyboard.press("Tab");
    expect(await page.evaluate(() => document.activeElement?.closest('[role="tabpanel"]')?.id)).toBe("page-settings");
    expect(problems).toEqual([]);
    await page.close();
  });
});
