import { setBusy } from "./busy";
import { errorText, invoke } from "../runtime/bridge";
import { startFastPoll, stopFastPoll } from "../polls/fast-poll";
import type { Panel } from "../runtime/panel";
import { probeFda } from "../settings/permission-gate";
import type { ConsoleStartReply } from "../model/records";
import { refreshWorkbench } from "../polls/refresh";

// A data plane that runs without a ready workbench gets the workbench started once per page life.

// The notice shows a first password once: a later reply does not replace it under the user.
export function takeAdminPassword(p: Panel, reply: ConsoleStartReply | null): void {
  const password = reply?.adminPassword;
  if (typeof password === "string" && password !== "" && p.vm.firstAdminPassword === null) {
    p.vm.firstAdminPassword = password;
  }
}

function shouldAutoStart(p: Panel): boolean {
  const { vm } = p;
  const workbench = vm.workbenchStatus;
  const workbenchReady = workbench?.healthy === true && workbench.needsSetup !== true;
  return (
    !vm.autoWorkbenchStartTried &&
    !vm.busy &&
    // Two starts at once would each create an administrator password.
    !vm.connectStartPending &&
    // After the user's disconnect a status read before it may still show the data plane running.
    (vm.dataPlaneTurn === 0 || vm.connectTurn) &&
    vm.daemonReachable &&
    vm.daemonStatus?.transport?.running === true &&
    !workbenchReady
  );
}

export async function autoStartWorkbench(p: Panel): Promise<void> {
  if (!shouldAutoStart(p)) return;
  p.vm.autoWorkbenchStartTried = true;
  p.vm.autoWorkbenchStarting = true;
  setBusy(p, true);
  startFastPoll(p);
  try {
    takeAdminPassword(p, await invoke<ConsoleStartReply | null>("console_start"));
    p.showToast("检测到数据面已在运行，已自动启动工作台，手机可以接入了");
  } catch (reason) {
    const error = errorText(reason);
    p.showToast(
      error.includes("组件") ? `工作台组件下载失败：${error}（检查网络后可从设置页重试）` : `工作台自动启动失败：${error}`,
    );
  }
  stopFastPoll(p);
  p.vm.autoWorkbenchStarting = false;
  setBusy(p, false);
  await refreshWorkbench(p);
  void probeFda(p, false);
}
