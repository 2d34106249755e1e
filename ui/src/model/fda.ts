import * as texts from "../generated/texts";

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
  return state === "denied" ? texts.fda_perm_state_denied() : texts.fda_perm_state_unknown();
}

export function fdaStateLine(state: FdaState, detail: string | undefined): string {
  if (state === "ok") return texts.fda_line_ok();
  if (state === "denied") return texts.fda_line_denied();
  return detail ? texts.fda_line_unknown_detail({ detail }) : texts.fda_line_unknown();
}

export function manualProbeToast(state: FdaState, detail: string | undefined): string {
  if (state === "ok") return texts.fda_toast_ok();
  if (state === "denied") return texts.fda_toast_denied();
  return texts.fda_toast_unknown({ detail: detail || texts.unknown_reason() });
}
