import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { refreshDaemonStatus } from "../../src/polls/refresh";
import { selectTab } from "../../src/app/tabs";
import type { DoctorReport } from "../../src/model/records";
import { doctorText, runDoctor } from "../../src/workbench/doctor";
import { deferred, fails, settle, setUpPanel, useFakeClock } from "./fake-roamdesk";

beforeEach(useFakeClock);
afterEach(() => {
  vi.clearAllTimers();
  vi.useRealTimers();
});

const report: DoctorReport = {
  transport: { running: true },
  turn: [
    { name: "tokyo", host: "turn-tyo.test:3478", latencyMs: 42 },
    { name: "frankfurt", host: "turn-fra.test:3478", latencyMs: null },
  ],
};

describe("doctorText", () => {
  it.each<[string, DoctorReport | null, string]>([
    ["no report", null, "尚未检测。"],
    ["running, one relay unreachable", report, "数据面：运行中\n\nTURN 中继实测延迟：\n  tokyo turn-tyo.test:3478：42 ms\n  frankfurt turn-fra.test:3478：不可达"],
    ["stopped, no relay list", { transport: { running: false } }, "数据面：未连接\n\nTURN 中继实测延迟："],
    ["nothing reported", {}, "数据面：未连接\n\nTURN 中继实测延迟："],
  ])("%s", (_case, given, text) => {
    expect(doctorText(given)).toBe(text);
  });
});

describe("runDoctor", () => {
  it("shows its busy text, then the report; a failure keeps the last report", async () => {
    const check = deferred();
    const h = setUpPanel({ daemon_doctor: () => check.promise });
    const button = h.byId("btn-doctor") as HTMLButtonElement;
    const running = runDoctor(h.p);
    expect(button.disabled).toBe(true);
    expect(button.textContent).toBe("检测中…");
    check.resolve(report);
    await running;
    expect(button.disabled).toBe(false);
    expect(button.textContent).toBe("重新检测");
    expect(h.byId("doctor-body").textContent).toBe(doctorText(report));

    h.handlers.daemon_doctor = fails("daemon HTTP 500：自检失败");
    await runDoctor(h.p);
    expect(h.toasts).toEqual(["daemon HTTP 500：自检失败"]);
    expect(h.byId("doctor-body").textContent).toBe(doctorText(report));
    expect(button.textContent).toBe("重新检测");
  });

  it("runs by itself on the first visit with a reachable daemon, once per page life", async () => {
    let reachable = false;
    const h = setUpPanel({
      daemon_status: () => (reachable ? { version: "2.0.0-beta.11" } : Promise.reject("daemon 未运行")),
      daemon_doctor: () => report,
      daemon_services: () => ({ services: [] }),
      daemon_services_discover: () => ({ candidates: [] }),
    });
    const doctorCalls = () => h.commands().filter((c) => c === "daemon_doctor").length;
    await refreshDaemonStatus(h.p);
    selectTab(h.p, "details");
    await settle();
    expect(doctorCalls()).toBe(0); // an unreachable daemon does not use up the first visit

    reachable = true;
    await refreshDaemonStatus(h.p);
    selectTab(h.p, "home");
    selectTab(h.p, "details");
    await settle();
    expect(doctorCalls()).toBe(1);
    expect(h.byId("doctor-body").textContent).toContain("frankfurt turn-fra.test:3478：不可达");

    selectTab(h.p, "home");
    selectTab(h.p, "details");
    await settle();
    expect(doctorCalls()).toBe(1);
  });
});
