import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { readReply } from "../../src/model/records";
import { forgoAutoStart } from "../../src/home/workbench-start";
import { refreshDaemonStatus, refreshWorkbench } from "../../src/polls/refresh";
import { runDoctor } from "../../src/workbench/doctor";
import { connectedDaemon, settle, setUpPanel, useFakeClock } from "./fake-roamdesk";

beforeEach(useFakeClock);
afterEach(() => vi.useRealTimers());

// Valid JSON of the wrong types, as a daemon of another version or a broken one may send it.
describe("odd daemon replies", () => {
  it.each<[string, unknown]>([
    ["a numeric version", { ...connectedDaemon, version: 2 }],
    ["an object as device id", { ...connectedDaemon, network: { deviceId: { id: "mac" }, uid: 7, authBound: "yes" } }],
    ["text as the transport", { ...connectedDaemon, transport: "running" }],
    ["a list as the transport", { ...connectedDaemon, transport: [true] }],
    ["texts as numbers", { ...connectedDaemon, transport: { running: true, peerState: "connected", pairType: "relay", relayAddr: 5, rttMs: "48" }, traffic: { rxBytes: "1", txBytes: null } }],
    ["nulls as records", { version: null, network: null, transport: null, runtime: null, ports: null, auth: null }],
    ["a list", [connectedDaemon]],
    ["text", "ok"],
    ["null", null],
  ])("%s: the status is drawn and the tray still told", async (_case, reply) => {
    const h = setUpPanel({ daemon_status: () => reply });
    await refreshDaemonStatus(h.p);
    await settle();
    expect(h.byId("status-text").textContent).not.toBe("");
    expect(h.byId("daemon-facts").textContent).not.toBe("读取中…");
    expect(h.calls.filter((c) => c.command === "update_tray").at(-1)?.args).toMatchObject({ daemonOk: true });
  });

  it("reads a numeric version as its text and keeps the upgrade banner working", async () => {
    const h = setUpPanel({ daemon_status: () => ({ ...connectedDaemon, version: 1 }) });
    await refreshDaemonStatus(h.p);
    expect(h.byId("daemon-cur-ver").textContent).toBe("1");
    expect(h.byId("daemon-upgrade-banner").hidden).toBe(false);
  });

  it("draws a workbench config of odd types without its odd members", async () => {
    const h = setUpPanel({
      console_config: () => ({ ui: { port: "3002", autoLoginToken: { t: 1 }, adminUser: ["admin"], adminPassword: 42 }, providers: { label: "x" } }),
    });
    forgoAutoStart(h.p);
    await refreshWorkbench(h.p);
    expect(h.byId("local-url").textContent).toBe("http://localhost:3001/");
    expect(h.byId("admin-user").textContent).toBe("—");
    expect(h.byId("admin-pw").textContent).toBe("••••••••••");
    expect(h.byId("provider-list").textContent).toBe("未检测到模型接入配置。在终端用 ANTHROPIC_BASE_URL/AUTH_TOKEN 方式（或 cc-switch）配置后，重连一次即可自动识别。");
  });

  it("draws a self-check whose relays are of odd types", async () => {
    const h = setUpPanel({ daemon_doctor: () => ({ transport: { running: "yes" }, turn: ["tokyo", null, { name: 3, host: "h:1", latencyMs: "9" }] }) });
    await runDoctor(h.p);
    expect(h.byId("doctor-body").textContent).toBe("数据面：未连接\n\nTURN 中继实测延迟：\n  3 h:1：不可达");
  });
});

describe("readReply", () => {
  it.each<[string, string, unknown, unknown]>([
    ["keeps members of their types", "daemon_status", { version: "2.0.0", network: { deviceId: "d", authBound: true } }, { version: "2.0.0", network: { deviceId: "d", authBound: true } }],
    ["drops members of other types", "daemon_status", { network: { deviceId: {}, authBound: 1 }, transport: { running: "true" } }, { network: {}, transport: {} }],
    ["drops members it does not know", "daemon_status", { extra: 1, network: { deviceId: "d", more: [] } }, { network: { deviceId: "d" } }],
    ["keeps a meaningful null", "console_config", { claudePath: null, ui: { port: null } }, { claudePath: null, ui: {} }],
    ["keeps a null round-trip time", "daemon_status", { transport: { rttMs: null } }, { transport: { rttMs: null } }],
    ["keeps only the entries of a list that fit", "daemon_services", { services: [{ name: "a" }, "b", null, [1], { name: 8080 }] }, { services: [{ name: "a" }, { name: "8080" }] }],
    ["drops a list that is none", "daemon_services_discover", { candidates: { name: "a" } }, {}],
    ["reads a reply that is no record as none", "console_status", [{ running: true }], null],
    ["ignores inherited members", "app_settings_get", Object.create({ autostart: true }), {}],
    ["passes replies of commands without a record", "console_open", [1, "x"], [1, "x"]],
  ])("%s", (_case, command, reply, read) => {
    expect(readReply(command, reply)).toEqual(read);
  });
});
