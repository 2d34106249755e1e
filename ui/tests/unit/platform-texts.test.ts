import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { forgoAutoStart } from "../../src/home/workbench-start";
import { startPanel } from "../../src/app/startup";
import { refreshDaemonStatus } from "../../src/polls/refresh";
import { requestProviderScan } from "../../src/polls/provider-scan";
import { renderProviders } from "../../src/workbench/providers";
import { connectedDaemon, deferred, settle, setUpPanel, useFakeClock } from "./fake-roamdesk";

// What the panel says where it names the platform or a place of its desktop, on each platform
// the shell may name. The macOS texts are those of the macOS app; a shell that names none is it.

const REMIND = "尚未授权「完全磁盘访问」：手机上的文件与 Git 会不可用 → 主页可一键打开授权设置";
const ASK = "每次重启后 macOS 需重新确认一次：请在系统弹窗点「允许」，本次开机内不再询问";
const platforms = [
  {
    shellSays: undefined,
    about: "Roamdesk macOS 2.0.0-beta.11",
    links: ["Mac ↔ 手机 直连（12 ms）", "Mac → TURN 中继 → 手机｜端到端 48 ms"],
    trayLabel: "在菜单栏显示状态圆点",
    wayBack: "关闭圆点后，从「应用程序」再次打开 Roamdesk 即可唤回本面板。",
    trayToasts: ["菜单栏圆点已隐藏：从「应用程序」再次打开可唤回本面板", "菜单栏圆点已显示"],
    consent: { shown: true, toasts: [ASK, "授权完成，本次开机内不再询问"] },
    fdaCard: true,
    fdaReminders: [REMIND, REMIND],
    lockedByFailedProbe: true,
  },
  {
    shellSays: "linux",
    about: "Roamdesk Linux 2.0.0-beta.11",
    links: ["电脑 ↔ 手机 直连（12 ms）", "电脑 → TURN 中继 → 手机｜端到端 48 ms"],
    trayLabel: "在系统托盘显示状态圆点",
    wayBack: "关闭圆点后，从应用列表再次打开 Roamdesk 即可唤回本面板。",
    trayToasts: ["系统托盘圆点已隐藏：从应用列表再次打开可唤回本面板", "系统托盘圆点已显示"],
    consent: { shown: false, toasts: [] },
    fdaCard: false,
    fdaReminders: [],
    lockedByFailedProbe: false,
  },
];

const ui = { port: 3001, autoLoginToken: "tk", adminUser: "admin", adminPassword: "pw" };
const consentOfEarlierBoot = { ui, providerScanConsent: true, bootUUID: "b2", providerConsentBoot: "b1", providerConsentAskedBoot: "b1" };

beforeEach(useFakeClock);
afterEach(() => {
  delete window.roamdeskPlatform;
  vi.clearAllTimers();
  vi.useRealTimers();
});

describe.each(platforms)("the shell names $shellSays", (platform) => {
  beforeEach(() => {
    if (platform.shellSays) window.roamdeskPlatform = platform.shellSays;
  });

  it("the settings page: About, the tray switch, its toasts and the way back; the disk-access card", async () => {
    const h = setUpPanel({ app_settings_get: () => ({ autostart: false, trayVisible: true, autoOpenConsole: true }) });
    startPanel(h.p);
    await settle();
    expect(h.byId("about-app").textContent).toBe(platform.about);
    expect(h.byId("tray-visible-label").textContent).toBe(platform.trayLabel);
    expect(h.byId("tray-way-back").textContent).toBe(platform.wayBack);
    expect(h.byId("fda-card").hidden).toBe(!platform.fdaCard);
    const toggle = h.byId("tray-visible-toggle") as HTMLInputElement;
    toggle.click();
    await settle();
    toggle.click();
    await settle();
    expect(h.toasts.slice(-2)).toEqual(platform.trayToasts);
  });

  it("the disk-access reminder: while the first probe is slow, and after it failed", async () => {
    const probe = deferred();
    const h = setUpPanel({ probe_full_disk_access: () => probe.promise });
    startPanel(h.p);
    await vi.advanceTimersByTimeAsync(30_000);
    probe.reject("open /home/ada: Permission denied");
    await vi.advanceTimersByTimeAsync(180_000);
    expect(h.toasts.filter((t) => t.includes("完全磁盘访问"))).toEqual(platform.fdaReminders);
    expect(h.byId("page-permission").hidden).toBe(!platform.lockedByFailedProbe);
    expect(h.byId("tabs").hidden).toBe(platform.lockedByFailedProbe);
  });

  it("the 链路 row names the computer", async () => {
    let transport: object = { running: true, peerState: "connected", pairType: "p2p", rttMs: 12 };
    const h = setUpPanel({ daemon_status: () => ({ ...connectedDaemon, transport }) });
    await refreshDaemonStatus(h.p);
    const p2p = h.byId("net-link").textContent;
    transport = { running: true, peerState: "connected", pairType: "relay", rttMs: 48 };
    await refreshDaemonStatus(h.p);
    expect([p2p, h.byId("net-link").textContent]).toEqual(platform.links);
  });

  it("the provider scan asks for consent only where the system asks", async () => {
    const h = setUpPanel({ console_scan: () => ({ ok: true, granted: true }) });
    h.p.vm.workbenchConfig = consentOfEarlierBoot;
    forgoAutoStart(h.p);
    renderProviders(h.p);
    expect(h.byId("provider-auth").hidden).toBe(!platform.consent.shown);
    await requestProviderScan(h.p);
    expect(h.commands()).toContain("console_scan");
    expect(h.toasts).toEqual(platform.consent.toasts);
  });
});
