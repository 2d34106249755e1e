import { describe, expect, it } from "vitest";
import { daemonFacts } from "../../src/model/daemon-facts";
import { fdaStateFrom, fdaStateLine, manualProbeToast, shouldRemindFda } from "../../src/model/fda";
import type { DaemonStatus } from "../../src/model/records";
import { needsRebind } from "../../src/model/rebind";

describe("needsRebind", () => {
  it.each<[string, string | null, boolean | undefined, string | null, string | null, boolean]>([
    ["nobody signed in", null, false, "u1", "u2", false],
    ["blank e-mail counts as nobody", "  ", false, "u1", "u2", false],
    ["daemon explicitly unbound", "a@b.c", false, null, null, true],
    ["other account on the daemon", "a@b.c", true, "u1", "u2", true],
    ["same account after trimming", "a@b.c", true, " u1 ", "u1", false],
    ["no app user id", "a@b.c", true, "u1", null, false],
    ["no daemon uid, bound", "a@b.c", true, null, "u2", false],
    ["no daemon uid, binding unknown", "a@b.c", undefined, "", "u2", false],
  ])("%s", (_name, email, bound, daemonUid, appUid, expected) => {
    expect(needsRebind(email, bound, daemonUid, appUid)).toBe(expected);
  });
});

describe("daemonFacts", () => {
  it("reports an absent daemon and hides both hints", () => {
    expect(daemonFacts(false, null)).toEqual({
      facts: "后台服务未运行。点主页「安装后台服务」后回来查看。",
      portsHint: null,
      authHint: null,
    });
  });

  it.each<[string, DaemonStatus, string, string | null, string | null]>([
    [
      "healthy daemon",
      { version: "2.0.0-beta.11", runtime: { uptimeSec: 3700, startCount: 3 }, ports: { onContract: true }, auth: { hasToken: true } },
      "运行 1 小时 1 分钟 · 累计启动 3 次 · v2.0.0-beta.11",
      null,
      null,
    ],
    [
      "displaced by another service",
      { version: "2.0.0-beta.11", ports: { onContract: false, control: 19627, discovery: 19628, contract: { control: 19527 }, contractFree: { control: false } } },
      "运行 — · v2.0.0-beta.11",
      "端口已偏移（控制 19627 / 发现 19628）：19527 被其它服务占用，属预期的与 0.9.x 并存形态。",
      null,
    ],
    [
      "contract port free again",
      { version: "2.0.0", ports: { onContract: false, control: 19627, discovery: 19628, contractFree: { control: true } } },
      "运行 — · v2.0.0",
      "端口已偏移（控制 19627 / 发现 19628）：契约端口现空闲，点主页「一键升级后台服务」即可归位。",
      null,
    ],
    ["no account token", { version: "2.0.0", auth: { hasToken: false } }, "运行 — · v2.0.0", null, "尚未绑定账号：登录后手机才能接入。"],
    ["expired token", { version: "2.0.0", auth: { hasToken: true, expired: true } }, "运行 — · v2.0.0", null, "登录态已过期：请重新登录，否则手机连不上。"],
    [
      "failed refresh",
      { version: "2.0.0", auth: { hasToken: true, expired: true, lastError: "invalid_grant" } },
      "运行 — · v2.0.0",
      null,
      "登录态续期失败（invalid_grant）：请重新登录，否则手机连不上。",
    ],
    ["sparse status", { runtime: {} }, "运行 — · 累计启动 ? 次 · v?", null, null],
  ])("%s", (_name, status, facts, portsHint, authHint) => {
    expect(daemonFacts(true, status)).toEqual({ facts, portsHint, authHint });
  });
});

describe("Full Disk Access rules", () => {
  it.each<[string, boolean, number | null, number, boolean]>([
    ["unlocked never reminds", false, null, 0, false],
    ["first reminder", true, null, 30_000, true],
    ["too soon", true, 30_000, 209_999, false],
    ["interval reached", true, 30_000, 210_000, true],
  ])("%s", (_name, locked, last, now, expected) => {
    expect(shouldRemindFda(locked, last, now, 180_000)).toBe(expected);
  });

  it.each<[unknown, string, string, string]>([
    ["ok", "完全磁盘访问：✓ 已授权", "已授权完全磁盘访问", "ok"],
    ["denied", "完全磁盘访问：未授权——手机端文件 / Git 不可用", "仍未授权：请在系统设置里开启 Roamdesk 的完全磁盘访问", "denied"],
    ["restricted", "完全磁盘访问：未能确认（MDM policy）", "未能确认授权状态：MDM policy", "unknown"],
  ])("probe reply %s", (fda, line, toast, state) => {
    const fdaState = fdaStateFrom(fda);
    expect(fdaState).toBe(state);
    expect(fdaStateLine(fdaState, "MDM policy")).toBe(line);
    expect(manualProbeToast(fdaState, "MDM policy")).toBe(toast);
  });

  it("unknown without detail", () => {
    expect(fdaStateLine("unknown", undefined)).toBe("完全磁盘访问：未能确认");
    expect(manualProbeToast("unknown", undefined)).toBe("未能确认授权状态：未知原因");
  });
});
