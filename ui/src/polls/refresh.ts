import * as commands from "../generated/commands";
import { errorText } from "../runtime/bridge";
import type { Panel } from "../runtime/panel";
import { singleFlight } from "../runtime/single-flight";
import type { DaemonStatus, WorkbenchConfig, WorkbenchStatus } from "../model/records";

// The two polls that feed the view-model. Each completion overwrites what it owns and announces
// it; overlapping refreshes are fine, the last completion wins, but the workbench timers go through
// pollWorkbench so that they never run two manager polls at once.

export async function refreshDaemonStatus(p: Pick<Panel, "vm" | "changes">): Promise<void> {
  try {
    p.vm.daemonStatus = await commands.daemon_status<DaemonStatus>();
    p.vm.daemonReachable = true;
  } catch {
    p.vm.daemonReachable = false;
    p.vm.daemonStatus = null;
  }
  p.changes.announce("daemon");
}

export async function refreshWorkbench(p: Panel): Promise<void> {
  try {
    const status = await commands.console_status<WorkbenchStatus>();
    const config = await commands.console_config<WorkbenchConfig>();
    p.vm.workbenchStatus = status;
    p.vm.workbenchConfig = config;
    p.vm.workbenchError = null;
  } catch (reason) {
    // The config stays as last read so the administrator rows keep their values.
    p.vm.workbenchStatus = null;
    p.vm.workbenchError = errorText(reason);
  }
  p.changes.announce("workbench");
}

// The timers' workbench refresh. A manager that hangs holds its call for minutes, so a tick
// that comes while the previous poll still runs joins it instead of starting another manager.
export const pollWorkbench = singleFlight(refreshWorkbench);
