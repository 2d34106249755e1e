import type { Panel } from "../runtime/panel";
import { pollWorkbench } from "./refresh";

// While a workbench start runs, its progress is polled quickly, but never for more than 600 s.
export const FAST_POLL_MS = 1_200;
export const FAST_POLL_CAP_MS = 600_000;

export function startFastPoll(p: Panel): void {
  if (p.fastPoll) return;
  p.fastPoll = {
    tick: setInterval(() => void pollWorkbench(p), FAST_POLL_MS),
    cap: setTimeout(() => stopFastPoll(p), FAST_POLL_CAP_MS),
  };
}

export function stopFastPoll(p: Panel): void {
  if (!p.fastPoll) return;
  clearInterval(p.fastPoll.tick);
  clearTimeout(p.fastPoll.cap);
  p.fastPoll = null;
}
