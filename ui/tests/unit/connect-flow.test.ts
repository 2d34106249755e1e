import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { connectFlow, disconnectFlow } from "../../src/home/connect-flow";
import { refreshDaemonStatus, refreshWorkbench } from "../../src/polls/refresh";
import { startPanel } from "../../src/app/startup";
import { wireHome } from "../../src/home/home";
import { subscribeTrayEvents } from "../../src/app/tray-events";
import { backendOrigin, panelSessionKey } from "../../src/session/backend-client";
import { connectedDaemon, deferred, fails, settle, setUpPanel, useFakeClock, type Harness } from "./fake-roamdesk";

const runningDaemon = { ...connectedDaemon, transport: { running: true, peerState: "idle" } };

beforeEach(useFakeClock);
afterEach(() => vi.useRealTimers());

async function readyPanel(h: Harness): Promise<void> {
  wireHome(h.p);
  subscribeTrayEvents(h.p);
  await refreshDaemonStatus(h.p);
  await settle();
  h.calls.length = 0;
}

describe("connect", () => {
  it("starts the data plane, then the workbench, then opens it logged in", async () => {
    const connect = deferred();
    const start = deferred();
    const h = setUpPanel({ daemon_connect: () => connect.promise, console_start: () => start.promise });
    await readyPanel(h);

    h.byId("btn-connect").click();
    await settle();
    expect(h.commands()).toEqual(["daemon_connect"]);
    expect(h.byId("btn-connect").textContent).toBe("连接中…");
    expect((h.byId("btn-connect") as HTMLButtonElement).disabled).toBe(true);

    connect.resolve({ ok: true });
    await settle();
    expect(h.toasts).toEqual(["已连接，等待手机接入"]);
    expect(h.commands().slice(0, 2)).toEqual(["daemon_connect", "console_start"]);
    expect(h.commands()).not.toContain("console_open");
    expect((h.byId("btn-connect") as HTMLButtonElement).disabled).toBe(false);

    start.resolve({ ok: true, adminPassword: "first-secret" });
    await settle();
    const flow = h.commands().filter((c) => ["console_start", "console_config", "console_open", "probe_full_disk_access"].includes(c));
    expect(flow.slice(-3)).toEqual(["console_config", "console_open", "probe_full_disk_access"]);
    expect(h.calls.find((c) => c.command === "console_open")?.args).toEqual({
      url: "http://localhost:3001/api/auth/auto?ticket=tk%2F1",
    });
    expect(h.byId("first-pw").hidden).toBe(false);
    expect(h.byId("first-pw-value").textContent).toBe("first-secret");
    expect(h.p.fastPoll).toBeNull();
  });

  it("ignores the tray and the button while daemon_connect is unanswered", async () => {
    const connect = deferred();
    const h = setUpPanel({ daemon_connect: () => connect.promise });
    await readyPanel(h);

    h.emit("tray-action", "connect");
    await settle();
    h.emit("tray-action", "connect");
    h.emit("tray-action", "disconnect");
    h.byId("btn-connect").click();
    await settle();
    expect(h.commands()).toEqual(["daemon_connect"]);

    connect.resolve({ already: true });
    await settle();
    expect(h.toasts[0]).toBe("数据面已在运行，等待手机接入");
    expect(h.commands()).toContain("console_start");
  });

  it("reports a refused connect with its hint and starts no workbench", async () => {
    let status: object = connectedDaemon;
    const h = setUpPanel({
      daemon_status: () => status,
      daemon_connect: () => ({ error: "x", hint: "y" }),
    });
    await readyPanel(h);
    status = { ...connectedDaemon, transport: { running: false } };

    await connectFlow(h.p, true);
    await settle();
    expect(h.toasts).toEqual(["连接失败：x（y）"]);
    expect(h.commands()).not.toContain("console_start");
    expect(h.byId("status-text").textContent).toBe("未连接");
    expect(h.byId("btn-connect").textContent).toBe("连接");
  });

  it("shows a failed call's text unchanged", async () => {
    const h = setUpPanel({ daemon_connect: fails("daemon 请求失败：timeout") });
    await readyPanel(h);
    await connectFlow(h.p, true);
    expect(h.toasts).toEqual(["daemon 请求失败：timeout"]);
    expect(h.p.vm.connectStartedAt).toBeNull();
  });

  it.each([
    ["组件下载中断", "工作台组件下载失败：组件下载中断（不影响手机连接；检查网络后断开再连接即可重试）"],
    ["node 未找到", "工作台启动失败：node 未找到（不影响手机连接；断开再连接即可重试）"],
  ])("words a failed workbench start %s", async (error, toast) => {
    const h = setUpPanel({ console_start: fails(error) });
    await readyPanel(h);
    await connectFlow(h.p, true);
    await settle();
    expect(h.toasts).toEqual(["已连接，等待手机接入", toast]);
    expect(h.commands()).not.toContain("console_open");
  });

  it("does not open the window when auto-opening is off", async () => {
    const h = setUpPanel();
    await readyPanel(h);
    h.p.vm.autoOpenConsole = false;
    await connectFlow(h.p, true);
    await settle();
    expect(h.commands()).toContain("console_start");
    expect(h.commands()).not.toContain("console_open");
  });

  // A daemon left bound after a sign-out stays off: its data plane would serve an account nobody
  // here is signed in to.
  it.each([
    ["bound to no account, nobody signed in", { authBound: false }, null, true],
    ["bound to an account, nobody signed in", { uid: "u1", authBound: true }, null, false],
    ["bound to an unnamed account, nobody signed in", { authBound: true }, null, false],
    ["bound to the account signed in here", { uid: "u1", authBound: true }, "u1", true],
  ])("at start-up, a daemon %s: connects %s, never opening the window", async (_, binding, signedInAs, connects) => {
    if (signedInAs) {
      const session = { access_token: "at", refresh_token: "rt", user: { id: signedInAs, email: "ada@roamdesk.test" } };
      localStorage.setItem(panelSessionKey(backendOrigin()), JSON.stringify(session));
    }
    const h = setUpPanel({
      daemon_status: () => ({ ...connectedDaemon, network: { deviceId: "mac-0123456789", ...binding } }),
      console_status: () => ({ running: false }),
    });
    startPanel(h.p);
    await settle();
    await settle();
    expect(h.commands().includes("daemon_connect")).toBe(connects);
    expect(h.commands().includes("console_start")).toBe(connects);
    expect(h.commands()).not.toContain("console_open");
    expect(h.commands()).not.toContain("daemon_bind_auth");
    vi.clearAllTimers();
    localStorage.clear();
  });

  it("does not connect at start-up when the daemon has no network", async () => {
    const h = setUpPanel({ daemon_status: () => ({ version: "2.0.0-beta.11", transport: { running: false } }) });
    startPanel(h.p);
    await settle();
    expect(h.commands()).not.toContain("daemon_connect");
    vi.clearAllTimers();
  });

  it("stops the fast workbench poll after 600 s even when the start never ends", async () => {
    const h = setUpPanel({ console_start: () => new Promise(() => {}) });
    await readyPanel(h);
    await connectFlow(h.p, true);
    await settle();
    const polls = () => h.commands().filter((c) => c === "console_status").length;

    const before = polls();
    await vi.advanceTimersByTimeAsync(12_000);
    expect(polls() - before).toBe(10);

    await vi.advanceTimersByTimeAsync(600_000 - 12_000);
    expect(h.p.fastPoll).toBeNull();
    const atCap = polls();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(polls()).toBe(atCap);
  });
});

describe("connect and disconnect overlapping", () => {
  it("a disconnect during the workbench start cancels the rest of the connect", async () => {
    const start = deferred();
    const h = setUpPanel({ console_start: () => start.promise });
    await readyPanel(h);
    h.byId("btn-connect").click();
    await settle();
    expect(h.commands()).toContain("console_start");

    h.emit("tray-action", "disconnect");
    await settle();
    expect(h.commands().filter((c) => c === "console_stop")).toHaveLength(1);
    start.resolve({ ok: true, adminPassword: "first-secret" });
    await settle();
    expect(h.commands()).not.toContain("console_open");
    expect(h.commands()).not.toContain("probe_full_disk_access");
    // The start may have brought the workbench up after the disconnect stopped it.
    expect(h.commands().filter((c) => c === "console_stop")).toHaveLength(2);
    expect(h.toasts.at(-1)).toBe("已断开");
    expect(h.byId("first-pw-value").textContent).toBe("first-secret");
    expect(h.p.fastPoll).toBeNull();
  });

  // The tray tells the drop a disconnect causes from one that just happens by the count.
  it("a disconnect reaches the tray as a link end the user asked for, before the drop it causes", async () => {
    let status: object = runningDaemon;
    const h = setUpPanel({ daemon_status: () => status, daemon_disconnect: () => ((status = connectedDaemon), { ok: true }) });
    wireHome(h.p);
    await refreshDaemonStatus(h.p);
    await settle();
    await disconnectFlow(h.p);
    const pushes = h.calls.filter((c) => c.command === "update_tray").map((c) => c.args!);
    const drop = pushes.findIndex((push) => push.connected === false);
    expect(pushes[0]).toMatchObject({ connected: true, linkEndsAsked: 0 });
    expect(pushes[drop]).toMatchObject({ linkEndsAsked: 1 });
  });

  it("no automatic start follows a disconnect, even from a status read before it", async () => {
    const h = setUpPanel({ daemon_status: () => runningDaemon, console_status: () => ({ running: false }) });
    await readyPanel(h);
    await disconnectFlow(h.p);
    h.p.vm.daemonStatus = runningDaemon; // the poll that left before the disconnect ends after it
    await refreshWorkbench(h.p);
    await settle();
    expect(h.commands()).not.toContain("console_start");
  });

  it("a connect's start runs alone: no automatic start beside it, and one password shown", async () => {
    const start = deferred();
    let status: object = connectedDaemon;
    let workbench: object = { running: false };
    const h = setUpPanel({
      daemon_status: () => status,
      console_status: () => workbench,
      console_start: () => start.promise,
    });
    await readyPanel(h);
    status = runningDaemon;
    await connectFlow(h.p, false);
    await vi.advanceTimersByTimeAsync(3_600); // three fast polls see a running data plane
    expect(h.commands().filter((c) => c === "console_start")).toHaveLength(1);
    expect(h.byId("btn-connect").textContent).toBe("断开");

    workbench = { running: true, healthy: true };
    start.resolve({ ok: true, adminPassword: "first-secret" });
    await settle();
    expect(h.byId("first-pw-value").textContent).toBe("first-secret");
    expect(h.commands().filter((c) => c === "console_start")).toHaveLength(1);
  });
});

describe("disconnect", () => {
  it("stops the workbench, then the data plane, and ends on 已断开 after failures", async () => {
    const h = setUpPanel({ console_stop: fails("a"), daemon_disconnect: fails("b"), daemon_status: () => runningDaemon });
    await readyPanel(h);
    expect(h.byId("btn-connect").textContent).toBe("断开");

    h.byId("btn-connect").click();
    await settle();
    expect(h.commands().slice(0, 2)).toEqual(["console_stop", "daemon_disconnect"]);
    expect(h.toasts).toEqual(["停止工作台：a", "断开数据面：b", "已断开"]);
    expect(h.byId("toast").textContent).toBe("已断开");
  });

  it("is ignored while busy", async () => {
    const h = setUpPanel();
    await readyPanel(h);
    h.p.vm.busy = true;
    await disconnectFlow(h.p);
    expect(h.commands()).toEqual([]);
  });
});

describe("automatic workbench start", () => {
  it("starts a healthy workbench that still needs setup, once per page life", async () => {
    const h = setUpPanel({
      daemon_status: () => runningDaemon,
      console_status: () => ({ running: true, healthy: true, needsSetup: true }),
      console_start: () => ({ adminPassword: "fresh" }),
    });
    await readyPanel(h);
    await refreshWorkbench(h.p);
    await settle();
    await refreshWorkbench(h.p);
    await settle();
    expect(h.commands().filter((c) => c === "console_start")).toHaveLength(1);
    expect(h.toasts).toEqual(["检测到数据面已在运行，已自动启动工作台，手机可以接入了"]);
    expect(h.p.vm.firstAdminPassword).toBe("fresh");
    expect(h.p.vm.busy).toBe(false);
    expect(h.commands()).toContain("probe_full_disk_access");
  });

  it("holds busy and shows 启动中… while it runs", async () => {
    const start = deferred();
    const h = setUpPanel({
      daemon_status: () => runningDaemon,
      console_status: () => ({ running: false }),
      console_start: () => start.promise,
    });
    await readyPanel(h);
    await refreshWorkbench(h.p);
    expect(h.p.vm.busy).toBe(true);
    await vi.advanceTimersByTimeAsync(1_200); // the fast poll redraws the row
    expect(h.byId("cloud-state").textContent).toBe("启动中…");
    h.emit("tray-action", "disconnect");
    await settle();
    expect(h.commands()).not.toContain("console_stop");

    start.reject("组件校验失败");
    await settle();
    expect(h.toasts).toEqual(["工作台组件下载失败：组件校验失败（检查网络后断开再连接即可重试）"]);
    expect(h.p.vm.busy).toBe(false);
  });

  it("leaves a ready workbench alone", async () => {
    const h = setUpPanel({ daemon_status: () => runningDaemon });
    await readyPanel(h);
    await refreshWorkbench(h.p);
    await settle();
    expect(h.commands()).not.toContain("console_start");
  });
});
