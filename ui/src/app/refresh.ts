import { errorText, invoke } from "./bridge";
import type { Panel } from "./panel";
import type { DaemonStatus, WorkbenchConfig, WorkbenchStatus } from "../model/records";
import { renderAll } from "./render";
import { autoStartWorkbench } from "../home/workbench-start";
import { syncServicesPoll } from "../workbench/services-poll";

// The two polls that feed the view-model. Each completion overwrites what it owns and redraws;
// overlapping polls are fine, the last completion wins.

export async function refreshDaemonStatus(p: Panel): Promise<void> {
  try {
    p.vm.daemonStatus = await invoke<DaemonStatus>("daemon_status");
    p.vm.daemonReachable = true;
  } catch {
    p.vm.daemonReachable = false;
    p.vm.daemonStatus = null;
  }
  renderAll(p);
  syncServicesPoll(p);
}

export async function refreshWorkbench(p: Panel): Promise<void> {
  try {
    const status = await invoke<WorkbenchStatus>("console_status");
    const config = await invoke<WorkbenchConfig>("console_config");
    p.vm.workbenchStatus = status;
    p.vm.workbenchConfig = config;
    p.vm.workbenchError = null;
  } catch (reason) {
    // The config stays as last read so the administrator rows keep their values.
    p.vm.workbenchStatus = null;
    p.vm.workbenchError = errorText(reason);
  }
  renderAll(p);
  void autoStartWorkbench(p);
}
