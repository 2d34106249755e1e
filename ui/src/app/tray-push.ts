import * as commands from "../generated/commands";
import type { Panel } from "../runtime/panel";
import { computeStatus, dataPlaneRuns } from "../model/status";
import { linkEndsAsked } from "../runtime/link-ends";

const lastTrayPush = new WeakMap<Panel, string>();

// The tray mirrors the status, shown or not. It keeps what it was last told: the same state again
// would change nothing, so only a change crosses the bridge. A push that failed is sent again with
// the next change. The tray decides the desktop notices and its image from these pushes alone.
export function pushTrayState(p: Panel): void {
  const { vm } = p;
  const status = computeStatus(vm, Date.now());
  const tray = {
    state: status.key,
    statusText: status.text,
    connected: dataPlaneRuns(vm),
    daemonOk: vm.daemonReachable,
    desktopNotices: vm.desktopNotices,
    trayShowsState: vm.trayShowsState,
    linkEndsAsked: linkEndsAsked(p),
  };
  const push = JSON.stringify(tray);
  if (lastTrayPush.get(p) === push) return;
  lastTrayPush.set(p, push);
  commands.update_tray(tray).catch(() => lastTrayPush.delete(p));
}
