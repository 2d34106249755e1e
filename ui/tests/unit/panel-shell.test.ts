import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { forgoAutoStart } from "../../src/home/workbench-start";
import { wireHome } from "../../src/home/home";
import { refreshDaemonStatus, refreshWorkbench } from "../../src/polls/refresh";
import { selectTab, wireTabs } from "../../src/app/tabs";
import { connectedDaemon, deferred, fails, settle, setUpPanel } from "./fake-roamdesk";
import { useFakeClock } from "./fake-roamdesk";

beforeEach(useFakeClock);
afterEach(() => vi.useRealTimers());

describe("status rendering", () => {
  it("shows a missing daemon everywhere and tells the tray", async () => {
    const h = setUpPanel({ daemon_status: fails("daemon 未运行") });
    await refreshDaemonStatus(h.p);
    expect(h.byId("lamp").dataset.state).toBe("error");
    expect(h.byId("status-text").textContent).toBe("daemon 未连接");
    expect(h.byId("daemon-banner").hidden).toBe(false);
    expect(h.byId("daemon-upgrade-banner").hidden).toBe(true);
    expect((h.byId("btn-connect") as HTMLButtonElement).disabled).toBe(true);
    expect(h.calls.filter((c) => c.command === "update_tray").at(-1)?.args).toEqual({
      state: "error",
      statusText: "daemon 未连接",
      connected: false,
      daemonOk: false,
      desktopNotices: true,
      trayShowsState: false,
      linkEndsAsked: 0,
    });
    expect(h.byId("daemon-facts").textContent).toBe("后台服务未运行。点主页「安装后台服务」后回来查看。");
  });

  it("shows the developer's way to start a daemon only in a development build", async () => {
    for (const [build, hidden] of [["OFF", true], ["ON", false]] as const) {
      vi.stubEnv("VITE_RDK_DEVELOPMENT_BUILD", build);
      const h = setUpPanel({ daemon_status: fails("daemon 未运行") });
      await refreshDaemonStatus(h.p);
      expect(h.byId("daemon-dev-hint").hidden, build).toBe(hidden);
    }
    vi.unstubAllEnvs();
  });

  it.each([
    ["2.0.0-beta.9", false],
    ["2.0.0-beta.11", true],
    ["2.0.0", true],
  ])("daemon %s: upgrade banner hidden is %s", async (version, hidden) => {
    const h = setUpPanel({ daemon_status: () => ({ ...connectedDaemon, version }) });
    await refreshDaemonStatus(h.p);
    expect(h.byId("daemon-upgrade-banner").hidden).toBe(hidden);
    expect(h.byId("daemon-cur-ver").textContent).toBe(version);
    expect(h.byId("daemon-new-ver").textContent).toBe("2.0.0-beta.11");
  });

  it("draws a relayed phone with its round-trip time", async () => {
    const h = setUpPanel({
      daemon_status: () => ({
        ...connectedDaemon,
        transport: { running: true, peerState: "connected", pairType: "relay", relayAddr: "turn.rdk:3478", rttMs: 48 },
        traffic: { rxBytes: 2048, txBytes: 1_073_741_824 },
      }),
    });
    await refreshDaemonStatus(h.p);
    expect(h.byId("lamp").dataset.state).toBe("relay");
    expect(h.byId("status-text").textContent).toBe("TURN 中转");
    expect(h.byId("status-sub").textContent).toBe("relay turn.rdk:3478 · RTT 48 ms · deviceId mac-0123…");
    expect(h.byId("net-link").textContent).toBe("Mac → TURN 中继 → 手机｜端到端 48 ms");
    expect(h.byId("net-traffic").textContent).toBe("↓ 2.0 KB  ↑ 1.00 GB");
    expect(h.byId("net-url").textContent).toBe("https://access.roamdesk.io/（手机浏览器打开）");
    expect(h.byId("btn-connect").textContent).toBe("断开");
  });

  it("leaves the page untouched when a poll brings nothing new", async () => {
    const h = setUpPanel({ daemon_status: () => connectedDaemon });
    await refreshDaemonStatus(h.p);
    await refreshWorkbench(h.p);
    await settle();
    const changes: MutationRecord[] = [];
    const observer = new MutationObserver((records) => changes.push(...records));
    observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeOldValue: true, characterData: true });
    await refreshDaemonStatus(h.p);
    await refreshWorkbench(h.p);
    await settle();
    changes.push(...observer.takeRecords());
    observer.disconnect();
    // happy-dom records classList.toggle(name, force) even when it changes nothing; browsers do not.
    const togglesAsBefore = (c: MutationRecord) =>
      c.attributeName === "class" && c.oldValue === (c.target as Element).getAttribute("class");
    const written = changes.filter((c) => !togglesAsBefore(c));
    expect(written.map((c) => `${(c.target as Element).id || c.target.nodeName} ${c.attributeName ?? c.type}`)).toEqual([]);
  });

  it("tells the tray only what changed, and again after a push that failed", async () => {
    let trayFails = false;
    let transport = { running: false };
    const h = setUpPanel({
      daemon_status: () => ({ ...connectedDaemon, transport }),
      update_tray: () => (trayFails ? Promise.reject("poisoned lock: another task failed inside") : null),
    });
    const pushes = () => h.calls.filter((c) => c.command === "update_tray").map((c) => c.args?.statusText);
    await refreshDaemonStatus(h.p);
    await refreshDaemonStatus(h.p);
    await refreshWorkbench(h.p);
    expect(pushes()).toEqual(["未连接"]);
    transport = { running: true, peerState: "connected", pairType: "p2p" } as typeof transport;
    trayFails = true;
    await refreshDaemonStatus(h.p);
    await settle();
    trayFails = false;
    await refreshDaemonStatus(h.p);
    await refreshDaemonStatus(h.p);
    expect(pushes()).toEqual(["未连接", "P2P 直连", "P2P 直连"]);
  });

  it("draws nothing while the window is hidden, tells the tray, and catches up on show", async () => {
    const setHidden = (hidden: boolean) => {
      Object.defineProperty(document, "visibilityState", { value: hidden ? "hidden" : "visible", configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    };
    let transport: Record<string, unknown> = { running: false };
    const h = setUpPanel({ daemon_status: () => ({ ...connectedDaemon, transport, traffic: { rxBytes: 2048, txBytes: 0 } }) });
    await refreshDaemonStatus(h.p);
    try {
      setHidden(true);
      transport = { running: true, peerState: "connected", pairType: "p2p", rttMs: 38 };
      await refreshDaemonStatus(h.p);
      await settle();
      expect(h.byId("status-text").textContent).toBe("未连接");
      expect(h.byId("btn-connect").textContent).toBe("连接");
      expect(h.calls.filter((c) => c.command === "update_tray").at(-1)?.args).toMatchObject({ statusText: "P2P 直连" });
      setHidden(false);
      expect(h.byId("status-text").textContent).toBe("P2P 直连");
      expect(h.byId("btn-connect").textContent).toBe("断开");
      expect(h.byId("net-link").textContent).toBe("Mac ↔ 手机 直连（38 ms）");
    } finally {
      setHidden(false);
    }
  });

  it("keeps the administrator rows when a later workbench refresh fails", async () => {
    let fail = false;
    const h = setUpPanel({ console_status: () => (fail ? Promise.reject("manager 无响应") : { running: true, healthy: true }) });
    forgoAutoStart(h.p);
    await refreshWorkbench(h.p);
    expect(h.byId("local-url").textContent).toBe("http://localhost:3001/");
    fail = true;
    await refreshWorkbench(h.p);
    expect(h.byId("cloud-state").textContent).toBe("manager 无响应");
    expect(h.byId("local-url").textContent).toBe("—");
    expect((h.byId("local-url") as HTMLButtonElement).disabled).toBe(true);
    expect(h.byId("admin-user").textContent).toBe("admin");
    expect(h.byId("admin-pw").textContent).toBe("••••••••••");
  });

  it("never parses texts from the native side as markup", async () => {
    const h = setUpPanel({ daemon_status: fails("x"), console_status: fails("<img src=x onerror=alert(1)>") });
    forgoAutoStart(h.p);
    await refreshWorkbench(h.p);
    expect(h.byId("cloud-state").textContent).toBe("<img src=x onerror=alert(1)>");
    expect(h.byId("cloud-state").children).toHaveLength(0);
  });
});

describe("connection card controls", () => {
  it("unmasks the password, opens the local URL signed in without showing the ticket, and dismisses the first password", async () => {
    const h = setUpPanel();
    wireHome(h.p);
    forgoAutoStart(h.p);
    h.p.vm.firstAdminPassword = "once";
    await refreshWorkbench(h.p);

    h.byId("pw-toggle").click();
    expect(h.byId("admin-pw").textContent).toBe("pw");
    expect(h.byId("pw-toggle").textContent).toBe("隐藏");

    expect(h.byId("local-url").textContent).toBe("http://localhost:3001/");
    expect(document.body.textContent).not.toMatch(/tk\/1|tk%2F1|ticket/);
    h.byId("local-url").click();
    await settle();
    expect(h.calls.at(-1)).toEqual({ command: "console_open", args: { url: "http://localhost:3001/api/auth/auto?ticket=tk%2F1" } });

    expect(h.byId("first-pw").hidden).toBe(false);
    h.byId("first-pw-dismiss").click();
    expect(h.byId("first-pw").hidden).toBe(true);
  });

  it("runs the installer from the banner and restores the button", async () => {
    const install = deferred();
    const h = setUpPanel({ install_daemon: () => install.promise });
    wireHome(h.p);
    const button = h.byId("btn-install-daemon") as HTMLButtonElement;
    button.click();
    expect(button.textContent).toBe("正在安装…（请在系统弹窗中输入密码）");
    expect(button.disabled).toBe(true);
    install.reject("安装失败：已取消");
    await settle();
    expect(h.toasts).toEqual(["安装失败：已取消"]);
    expect(button.textContent).toBe("安装后台服务（需管理员密码）");
    expect(button.disabled).toBe(false);
    expect(h.calls.at(-2)?.command).toBe("daemon_status");
  });
});

describe("toast", () => {
  it("replaces the shown message and stays a full 5 s", async () => {
    const h = setUpPanel();
    const toast = h.byId("toast");
    h.p.showToast("one");
    await vi.advanceTimersByTimeAsync(3_000);
    h.p.showToast("two");
    expect(toast.textContent).toBe("two");
    await vi.advanceTimersByTimeAsync(4_999);
    expect(toast.hidden).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(toast.hidden).toBe(true);
  });

  it("is a status region that screen readers announce", () => {
    const h = setUpPanel();
    expect(h.byId("toast").getAttribute("role")).toBe("status");
  });
});

describe("tabs", () => {
  it("shows one page at a time and reloads the switches on 设置", async () => {
    const h = setUpPanel();
    wireTabs(h.p);
    (document.querySelector('[data-tab="settings"]') as HTMLElement).click();
    await settle();
    expect(h.byId("page-settings").hidden).toBe(false);
    expect(h.byId("page-home").hidden).toBe(true);
    expect(document.querySelector(".tab.active")?.textContent).toBe("设置");
    expect(h.commands()).toEqual(["app_settings_get"]);
    selectTab(h.p, "details");
    expect(h.byId("page-details").hidden).toBe(false);
    expect(h.byId("page-settings").hidden).toBe(true);
  });

  it("are tabs to a screen reader, the chosen one selected, each naming its page", () => {
    const h = setUpPanel();
    wireTabs(h.p);
    const tabs = () =>
      Array.from(document.querySelectorAll("#tabs .tab")).map((tab) => [
        tab.getAttribute("role"),
        tab.getAttribute("aria-selected"),
        document.getElementById(tab.getAttribute("aria-controls")!)?.getAttribute("aria-labelledby") === tab.id,
      ]);
    expect(h.byId("tabs").getAttribute("role")).toBe("tablist");
    expect(tabs()).toEqual([
      ["tab", "true", true],
      ["tab", "false", true],
      ["tab", "false", true],
    ]);
    selectTab(h.p, "settings");
    expect(tabs().map(([, selected]) => selected)).toEqual(["false", "false", "true"]);
    expect(h.byId("page-settings").getAttribute("role")).toBe("tabpanel");
  });
});
