import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { probeFda } from "../../src/polls/fda-probe";
import { wirePermissionGate } from "../../src/settings/permission-gate";
import { startPanel } from "../../src/app/startup";
import { selectTab } from "../../src/app/tabs";
import { loadAppSettings, wireSettingsPage } from "../../src/settings/settings-page";
import { refreshWorkbench } from "../../src/polls/refresh";
import { deferred, fails, settle, setUpPanel, useFakeClock } from "./fake-roamdesk";

const REMINDER = "尚未授权「完全磁盘访问」：手机上的文件与 Git 会不可用 → 主页可一键打开授权设置";

beforeEach(useFakeClock);
afterEach(() => {
  vi.clearAllTimers();
  vi.useRealTimers();
});

describe("permission gate", () => {
  it("locks on a denied probe and reminds at the next 30 s tick, then every 180 s", async () => {
    const h = setUpPanel({ probe_full_disk_access: () => ({ fda: "denied" }) });
    startPanel(h.p);
    await settle();
    expect(h.byId("tabs").hidden).toBe(true);
    expect(h.byId("page-permission").hidden).toBe(false);
    expect(h.byId("page-home").hidden).toBe(true);
    expect(h.byId("perm-state").textContent).toBe("当前：完全磁盘访问未授权（手机端文件 / Git 不可用）");
    expect(h.byId("tcc-warmup-state").textContent).toBe("完全磁盘访问：未授权——手机端文件 / Git 不可用");

    const reminders = () => h.toasts.filter((t) => t === REMINDER).length;
    await vi.advanceTimersByTimeAsync(29_999);
    expect(reminders()).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(reminders()).toBe(1);
    await vi.advanceTimersByTimeAsync(179_999); // t = 209.999 s: the tick at 180 s is too soon
    expect(reminders()).toBe(1);
    await vi.advanceTimersByTimeAsync(1); // t = 210 s
    expect(reminders()).toBe(2);
  });

  it("shows the home page until the first probe answers, and no reminder once access is confirmed", async () => {
    const probe = deferred();
    const h = setUpPanel({ probe_full_disk_access: () => probe.promise });
    startPanel(h.p);
    await settle();
    expect(h.byId("page-home").hidden).toBe(false);
    probe.resolve({ fda: "ok" });
    await settle();
    expect(h.byId("tcc-warmup-state").textContent).toBe("完全磁盘访问：✓ 已授权");
    await vi.advanceTimersByTimeAsync(300_000);
    expect(h.toasts).not.toContain(REMINDER);
  });

  it("unlocks after a recheck onto the tab that was active before the lock", async () => {
    let fda = "restricted";
    const h = setUpPanel({ probe_full_disk_access: () => ({ fda, detail: "MDM policy" }) });
    wirePermissionGate(h.p);
    selectTab(h.p, "settings");
    await probeFda(h.p, false);
    expect(h.byId("page-permission").hidden).toBe(false);
    expect(h.byId("perm-state").textContent).toBe("当前：无法确认授权状态——点「我已授权，重新检测」或先开启完全磁盘访问");
    expect(h.byId("tcc-warmup-state").textContent).toBe("完全磁盘访问：未能确认（MDM policy）");

    fda = "ok";
    const recheck = h.byId("perm-recheck") as HTMLButtonElement;
    recheck.click();
    expect(recheck.textContent).toBe("检测中…");
    expect(recheck.disabled).toBe(true);
    await settle();
    expect(h.commands().slice(-2)).toEqual(["console_start", "probe_full_disk_access"]);
    expect(h.toasts.at(-1)).toBe("已授权完全磁盘访问");
    expect(recheck.textContent).toBe("我已授权，重新检测");
    expect(h.byId("tabs").hidden).toBe(false);
    expect(h.byId("page-settings").hidden).toBe(false);
    expect(h.byId("page-permission").hidden).toBe(true);
  });

  it("shares the probe in flight between callers", async () => {
    const probe = deferred();
    const h = setUpPanel({ probe_full_disk_access: () => probe.promise });
    const first = probeFda(h.p, false);
    const second = probeFda(h.p, true);
    probe.reject("读取失败");
    await Promise.all([first, second]);
    expect(h.commands()).toEqual(["probe_full_disk_access"]);
    expect(h.toasts).toEqual([]); // the flag of the probe already running applies
    expect(h.byId("tcc-warmup-state").textContent).toBe("完全磁盘访问：未能确认（读取失败）");

    await probeFda(h.p, true);
    expect(h.toasts).toEqual(["授权检测失败：读取失败"]);
  });
});

describe("settings page", () => {
  it.each([
    ["autostart-toggle", "autostart", true, "已开启开机自动启动"],
    ["tray-visible-toggle", "trayVisible", false, "菜单栏圆点已隐藏：从「应用程序」再次打开可唤回本面板"],
    ["auto-open-console-toggle", "autoOpenConsole", false, "已关闭连接后自动打开工作台"],
    ["notices-toggle", "desktopNotices", false, "已关闭桌面通知"],
    ["tray-state-toggle", "trayShowsState", true, "托盘图标已显示连接状态"],
  ])("%s sends only its own key", async (id, key, value, toast) => {
    const h = setUpPanel();
    wireSettingsPage(h.p);
    await loadAppSettings(h.p);
    const input = h.byId(id) as HTMLInputElement;
    input.click();
    await settle();
    expect(input.checked).toBe(value);
    expect(h.calls.filter((c) => c.command !== "update_tray").at(-1)).toEqual({
      command: "app_settings_set",
      args: { [key]: value },
    });
    expect(h.toasts).toEqual([toast]);
    if (key in h.p.vm) expect(h.p.vm[key as keyof typeof h.p.vm]).toBe(value);
  });

  // The tray learns the two settings it acts on from the panel's pushes, at start-up as after a change.
  it("pushes the notices and the tray image settings to the tray", async () => {
    const h = setUpPanel();
    await h.handlers.app_settings_set({ desktopNotices: false });
    wireSettingsPage(h.p);
    const pushes = () => h.calls.filter((c) => c.command === "update_tray").map((c) => c.args);
    await loadAppSettings(h.p);
    expect(pushes().at(-1)).toMatchObject({ desktopNotices: false, trayShowsState: false, linkEndsAsked: 0 });
    expect((h.byId("notices-toggle") as HTMLInputElement).checked).toBe(false);

    (h.byId("tray-state-toggle") as HTMLInputElement).click();
    await settle();
    expect(pushes().at(-1)).toMatchObject({ desktopNotices: false, trayShowsState: true });
    const count = pushes().length;
    await loadAppSettings(h.p);
    expect(pushes()).toHaveLength(count); // nothing new to tell
  });

  it("puts a switch back to the stored value when the change fails", async () => {
    const h = setUpPanel({ app_settings_set: fails("设置保存失败：磁盘已满") });
    wireSettingsPage(h.p);
    await loadAppSettings(h.p);
    const tray = h.byId("tray-visible-toggle") as HTMLInputElement;
    expect(tray.checked).toBe(true);
    tray.click();
    await settle();
    expect(h.toasts).toEqual(["设置保存失败：磁盘已满"]);
    expect(tray.checked).toBe(true);
  });

  it("turns the telemetry switch back when the workbench refuses", async () => {
    const h = setUpPanel({ console_set_telemetry: fails("manager 拒绝") });
    wireSettingsPage(h.p);
    const toggle = h.byId("telemetry-toggle") as HTMLInputElement;
    toggle.click();
    await settle();
    expect(h.calls[0]).toEqual({ command: "console_set_telemetry", args: { enabled: true } });
    expect(h.toasts).toEqual(["manager 拒绝"]);
    expect(toggle.checked).toBe(false);
  });

  it("keeps the telemetry switch on the new choice while a poll ends during its call", async () => {
    const set = deferred();
    let stored = false;
    const h = setUpPanel({
      console_config: () => ({ ui: { port: 3001 }, telemetryOptIn: stored }),
      console_set_telemetry: () => set.promise,
    });
    wireSettingsPage(h.p);
    await refreshWorkbench(h.p);
    const toggle = h.byId("telemetry-toggle") as HTMLInputElement;
    toggle.click();
    await settle();
    await refreshWorkbench(h.p); // a poll reads the config from before the change
    expect(toggle.checked).toBe(true);

    stored = true;
    set.resolve({ ok: true });
    await settle();
    expect(h.toasts).toEqual(["已开启遥测，感谢支持"]);
    await refreshWorkbench(h.p);
    expect(toggle.checked).toBe(true);
  });

  it.each([
    [{ path: "/home/u/Downloads/roamdesk-diagnostics-20261216-100000.tar.gz" }, null,
     "诊断信息已保存：/home/u/Downloads/roamdesk-diagnostics-20261216-100000.tar.gz"],
    [null, "无法写入诊断信息：tar：No space left on device", "导出诊断信息失败：无法写入诊断信息：tar：No space left on device"],
  ])("exports the diagnostics bundle from the About card (%#)", async (reply, failure, toast) => {
    const exported = deferred();
    const h = setUpPanel({ app_export_diagnostics: () => exported.promise });
    wireSettingsPage(h.p);
    const button = h.byId("export-diagnostics") as HTMLButtonElement;
    button.click();
    await settle();
    expect(button.disabled).toBe(true);
    button.click();
    if (failure) exported.reject(failure);
    else exported.resolve(reply);
    await settle();
    expect(h.commands()).toEqual(["app_export_diagnostics"]);
    expect(h.toasts).toEqual([toast]);
    expect(button.disabled).toBe(false);
  });

  it("shows the version in the About card and, from a shell that names no other platform, the macOS privacy card", async () => {
    const h = setUpPanel();
    startPanel(h.p);
    await settle();
    expect(h.byId("about-app").textContent).toBe("Roamdesk macOS 2.0.0-beta.11");
    expect(h.byId("fda-card").hidden).toBe(false);
  });
});
