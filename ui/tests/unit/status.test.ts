import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { mountedServiceText } from "../../src/workbench/service-rows";
import {
  dataPlaneText,
  linkText,
  passwordView,
  trafficText,
  workbenchStateText,
} from "../../src/model/connection-info";
import type { DaemonStatus, WorkbenchStatus } from "../../src/model/records";
import { initialState, type ViewModel } from "../../src/runtime/state";
import { computeStatus, freshComponentProgress, statusSubLine, type StatusInputs } from "../../src/model/status";

const NOW = 1_800_000_000_000;
const MB = 1_048_576;

const running = (transport: NonNullable<DaemonStatus["transport"]>): DaemonStatus => ({
  network: { deviceId: "dev-abcdef123456" },
  transport: { running: true, ...transport },
});
const downloading = (ageMs: number): WorkbenchStatus => ({
  running: false,
  component: { received: 5 * MB, total: 50 * MB, at: NOW - ageMs },
});

describe("computeStatus", () => {
  const base: StatusInputs = { daemonReachable: true, daemonStatus: {}, workbenchStatus: null, connectStartedAt: null };
  it.each<[string, Partial<StatusInputs>, string, string]>([
    ["unreachable daemon", { daemonReachable: false, daemonStatus: null }, "error", "daemon 未连接"],
    ["fresh download wins over a phone", { daemonStatus: running({ peerState: "connected", pairType: "p2p" }), workbenchStatus: downloading(14_000) }, "connecting", "下载工作台组件 5.0/50.0 MB"],
    ["stale download is ignored", { workbenchStatus: downloading(16_000) }, "offline", "未连接"],
    ["direct phone", { daemonStatus: running({ peerState: "connected", pairType: "p2p" }) }, "p2p", "P2P 直连"],
    ["relayed phone", { daemonStatus: running({ peerState: "connected", pairType: "relay" }) }, "relay", "TURN 中转"],
    ["path still negotiated", { daemonStatus: running({ peerState: "connected", pairType: "unknown" }) }, "connecting", "已连接（形态协商中）"],
    ["phone joining", { daemonStatus: running({ peerState: "connecting" }), connectStartedAt: NOW }, "connecting", "手机接入中…"],
    ["running while a connect goes on", { daemonStatus: running({ peerState: "idle" }), connectStartedAt: NOW }, "connecting", "连接中…"],
    ["running, no phone", { daemonStatus: running({ peerState: "idle" }) }, "connecting", "已就绪，等待手机接入"],
    ["connect in progress, transport off", { connectStartedAt: NOW }, "connecting", "连接中…"],
    ["transport off", { daemonStatus: { transport: { running: false } } }, "offline", "未连接"],
  ])("%s", (_name, inputs, key, text) => {
    expect(computeStatus({ ...base, ...inputs }, NOW)).toEqual({ key, text });
  });
});

describe("freshComponentProgress", () => {
  it.each<[string, WorkbenchStatus | null, string | null]>([
    ["14 s old report", downloading(14_000), "5.0/50.0 MB"],
    ["exactly 15 s old", downloading(15_000), "5.0/50.0 MB"],
    ["16 s old report", downloading(16_000), null],
    ["finished download", { component: { received: 50 * MB, total: 50 * MB, at: NOW } }, null],
    ["zero total", { component: { received: 0, total: 0, at: NOW } }, null],
    ["no time stamp", { component: { received: 1, total: 2 } }, null],
    ["halves round up", { component: { received: 0.25 * MB, total: 1.75 * MB, at: NOW } }, "0.3/1.8 MB"],
    ["no workbench status", null, null],
  ])("%s", (_name, workbench, text) => {
    expect(freshComponentProgress(workbench, NOW)).toBe(text);
  });
});

describe("status sub-line", () => {
  it.each<[string, DaemonStatus | null, string]>([
    ["relay with RTT", running({ peerState: "connected", pairType: "relay", relayAddr: "turn.example:3478", rttMs: 48 }), "relay turn.example:3478 · RTT 48 ms · deviceId dev-abcd…"],
    ["p2p without RTT", running({ peerState: "connected", pairType: "p2p", rttMs: null }), "deviceId dev-abcd…"],
    ["RTT ignored without a phone", running({ peerState: "idle", rttMs: 12 }), "deviceId dev-abcd…"],
    ["no device id", { transport: { running: true, peerState: "connected", pairType: "p2p", rttMs: 7 } }, "RTT 7 ms"],
    ["no status", null, ""],
  ])("%s", (_name, status, text) => {
    expect(statusSubLine(status)).toBe(text);
  });
});

describe("connection card rows", () => {
  it.each<[string, DaemonStatus | null, string, string]>([
    ["transport off", { transport: { running: false } }, "—", "—"],
    ["no phone", running({ peerState: "idle" }), "等待手机接入", "无手机接入（数据面就绪）"],
    ["p2p with RTT", running({ peerState: "connected", pairType: "p2p", rttMs: 12 }), "P2P 直连", "Mac ↔ 手机 直连（12 ms）"],
    ["relay with RTT", running({ peerState: "connected", pairType: "relay", relayAddr: "1.2.3.4:3478", rttMs: 48 }), "TURN 中转（1.2.3.4:3478）", "Mac → TURN 中继 → 手机｜端到端 48 ms"],
    ["relay, nothing known", running({ peerState: "connected", pairType: "relay" }), "TURN 中转", "Mac → TURN 中继 → 手机"],
    ["other pair type", running({ peerState: "connected", pairType: "?" }), "已连接", "已连接"],
  ])("%s", (_name, status, dataPlane, link) => {
    expect([dataPlaneText(status), linkText(status, "Mac")]).toEqual([dataPlane, link]);
  });

  it("traffic reads both directions with two spaces between", () => {
    expect(trafficText({ traffic: { rxBytes: 1280, txBytes: 1023 } })).toBe("↓ 1.3 KB  ↑ 1023 B");
    expect(trafficText({})).toBe("—");
  });

  it.each<[string, Partial<ViewModel>, string]>([
    ["nothing known", {}, "—"],
    ["healthy", { workbenchStatus: { healthy: true, running: true } }, "运行中 ✓"],
    ["running, not ready, needs setup", { workbenchStatus: { running: true, needsSetup: true } }, "进程在，未就绪（待初始化）"],
    ["stopped", { workbenchStatus: { running: false } }, "未运行"],
    ["refresh failed", { workbenchError: "manager exploded" }, "manager exploded"],
    ["automatic start", { workbenchStatus: { running: false }, autoWorkbenchStarting: true }, "启动中…"],
    ["automatic start of a healthy one", { workbenchStatus: { healthy: true }, autoWorkbenchStarting: true }, "运行中 ✓"],
    ["download beats the start", { workbenchStatus: downloading(1_000), autoWorkbenchStarting: true }, "下载工作台组件 5.0/50.0 MB"],
  ])("workbench row: %s", (_name, vm, text) => {
    expect(workbenchStateText({ ...initialState(), ...vm }, NOW)).toBe(text);
  });

  it("password row masks, unmasks and explains a missing password", () => {
    const config = { ui: { adminPassword: "s3cret" } };
    expect(passwordView(config, false)).toEqual({ text: "••••••••••", masked: true, toggleText: "显示", toggleEnabled: true });
    expect(passwordView(config, true)).toEqual({ text: "s3cret", masked: false, toggleText: "隐藏", toggleEnabled: true });
    expect(passwordView(null, true)).toEqual({ text: "（未设置——连接后自动生成）", masked: false, toggleText: "显示", toggleEnabled: false });
  });
});

describe("in English", () => {
  beforeEach(() => void (window.roamdeskLanguage = "en"));
  afterEach(() => void delete window.roamdeskLanguage);

  it("words the transports plainly and the status line from the catalog", () => {
    const relayed = running({ peerState: "connected", pairType: "relay", relayAddr: "turn.rdk:3478", rttMs: 48 });
    const inputs: StatusInputs = { daemonReachable: true, daemonStatus: relayed, workbenchStatus: null, connectStartedAt: null };
    expect(computeStatus(inputs, NOW).text).toBe("Connected via relay");
    expect(computeStatus({ ...inputs, daemonStatus: running({ peerState: "connected", pairType: "p2p" }) }, NOW).text).toBe("Connected directly");
    expect(statusSubLine(relayed)).toBe("Relay turn.rdk:3478 · RTT 48 ms · Device ID dev-abcd…");
    expect(mountedServiceText({ name: "工作台", url: "https://t.test/d/1", builtin: true })).toBe("Workbench · https://t.test/d/1 (built in)");
  });
});
