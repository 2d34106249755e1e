import * as texts from "../generated/texts";
import { listen } from "../runtime/bridge";
import { connectFlow, disconnectFlow } from "../home/connect-flow";
import type { Panel } from "../runtime/panel";

// The tray menu talks to the panel only through these two events.
export function subscribeTrayEvents(p: Panel): void {
  listen("tray-action", (payload) => {
    void (payload === "connect" ? connectFlow(p, true) : disconnectFlow(p));
  }).catch(() => {});
  listen("tray-console-error", (payload) => p.showToast(texts.open_workbench_failed({ error: String(payload) }))).catch(() => {});
}
