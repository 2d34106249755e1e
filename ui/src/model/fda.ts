// Full Disk Access rules of the permission gate, free of timers and elements.

export type FdaState = "ok" | "denied" | "unknown";

export const FDA_REMINDER_INTERVAL_MS = 180_000;

export function fdaStateFrom(fda: unknown): FdaState {
  return fda === "ok" || fda === "denied" ? fda : "unknown";
}

export function isLocked(state: FdaState): boolean {
  return state !== "ok";
}

export function shouldRemindFda(locked: boolean, lastReminderAt: number | null, now: number, interval: number): boolean {
  if (!locked) return false;
  if (lastReminderAt === null) return true;
  return now - lastReminderAt >= interval;
}

export function permStateText(state: FdaState): string {
  return state === "denied"
    ? "当前：完全磁盘访问未授权（手机端文件 / Git 不可用）"
    : "当前：无法确认授权状态——点「我已授权，重新检测」或先开启完全磁盘访问";
}

export function fdaStateLine(state: FdaState, detail: string | undefined): string {
  if (state === "ok") return "完全磁盘访问：✓ 已授权";
  if (state === "denied") return "完全磁盘访问：未授权——手机端文件 / Git 不可用";
  return detail ? `完全磁盘访问：未能确认（${detail}）` : "完全磁盘访问：未能确认";
}

export function manualProbeToast(state: FdaState, detail: string | undefined): string {
  if (state === "ok") return "已授权完全磁盘访问";
  if (state === "denied") return "仍未授权：请在系统设置里开启 Roamdesk 的完全磁盘访问";
  return `未能确认授权状态：${detail || "未知原因"}`;
}
