import * as texts from "../generated/texts";
import { setBusy } from "./busy";
import * as commands from "../generated/commands";
import { errorText } from "../runtime/bridge";
import { startFastPoll, stopFastPoll } from "../polls/fast-poll";
import type { Panel } from "../runtime/panel";
import { probeFda } from "../polls/fda-probe";
import type { ConsoleStartReply } from "../model/records";
import { refreshWorkbench } from "../polls/refresh";
import { turnsOf } from "./turns";
import { dataPlaneRuns } from "../model/status";

// A data plane that runs without a ready workbench gets the workbench started once per page life.

const autoStartTried = new WeakSet<Panel>();

// The automatic start counts as tried: it will not run in this page life.
export function forgoAutoStart(p: Panel): void {
  autoStartTried.add(p);
}

// The manager's own failure texts name its component download with this word.
export function isComponentFailure(failure: string): boolean {
  return failure.includes("组件");
}

// The notice shows a first password once: a later reply does not replace it under the user.
export function takeAdminPassword(p: Panel, reply: ConsoleStartReply | null): void {
  const password = reply?.adminPassword;
  if (typeof password === "string" && password !== "" && p.vm.firstAdminPassword === null) {
    p.vm.firstAdminPassword = password;
    p.changes.announce("firstPassword");
  }
}

function shouldAutoStart(p: Panel): boolean {
  const { vm } = p;
  const workbench = vm.workbenchStatus;
  const workbenchReady = workbench?.healthy === true && workbench.needsSetup !== true;
  return (
    !autoStartTried.has(p) &&
    !vm.busy &&
    // Two starts at once would each create an administrator password.
    !vm.connectStartPending &&
    // After the user's disconnect a status read before it may still show the data plane running.
    (turnsOf(p).turn === 0 || turnsOf(p).connect) &&
    dataPlaneRuns(vm) &&
    !workbenchReady
  );
}

export async function autoStartWorkbench(p: Panel): Promise<void> {
  if (!shouldAutoStart(p)) return;
  forgoAutoStart(p);
  p.vm.autoWorkbenchStarting = true;
  p.changes.announce("connectionInfo");
  setBusy(p, true);
  startFastPoll(p);
  try {
    takeAdminPassword(p, await commands.console_start<ConsoleStartReply | null>());
    p.showToast(texts.workbench_auto_started());
  } catch (reason) {
    const error = errorText(reason);
    p.showToast(
      isComponentFailure(error) ? texts.components_failed({ error }) : texts.workbench_auto_start_failed({ error }),
    );
  }
  stopFastPoll(p);
  p.vm.autoWorkbenchStarting = false;
  p.changes.announce("connectionInfo");
  setBusy(p, false);
  await refreshWorkbench(p);
  void probeFda(p, false);
}
