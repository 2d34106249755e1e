import * as texts from "../generated/texts";
import { setBusy } from "./busy";
import * as commands from "../generated/commands";
import { errorText } from "../runtime/bridge";
import { localConsoleUrl } from "../model/connection-info";
import { startFastPoll, stopFastPoll } from "../polls/fast-poll";
import type { Panel } from "../runtime/panel";
import { probeFda } from "../polls/fda-probe";
import type { ConnectReply, ConsoleStartReply } from "../model/records";
import { rebindForConnect } from "../session/rebinds";
import { refreshDaemonStatus, refreshWorkbench } from "../polls/refresh";
import { turnsOf } from "./turns";
import { isComponentFailure, takeAdminPassword } from "./workbench-start";
import { requestProviderScan } from "../polls/provider-scan";
import { noteLinkEndAsked } from "../runtime/link-ends";
import { present } from "../model/present";

// Connect: start the data plane, then the workbench (and, when the user asked, its window).
// Disconnect: stop the workbench, then the data plane.

// Starts a connect's or a disconnect's turn; an earlier connect still at work gives up its later steps.
function takeTurn(p: Panel, connect: boolean): number {
  const turns = turnsOf(p);
  turns.connect = connect;
  return ++turns.turn;
}

export async function connectFlow(p: Panel, userInitiated: boolean): Promise<void> {
  if (p.vm.busy) return;
  const turn = takeTurn(p, true);
  p.vm.connectStartedAt = Date.now();
  setBusy(p, true, texts.status_connecting());
  try {
    // The daemon is bound to the signed-in account first, in the account's lane. A connect that
    // may no longer go on (signed out meanwhile) ends quietly.
    if (await rebindForConnect(p, !userInitiated)) await connect(p, userInitiated, turn);
    else p.vm.connectStartedAt = null;
  } catch (reason) {
    p.vm.connectStartedAt = null;
    p.showToast(errorText(reason));
  }
  setBusy(p, false);
  await Promise.all([refreshDaemonStatus(p), refreshWorkbench(p)]);
  p.vm.connectStartedAt = null;
  p.changes.announce("status");
}

async function connect(p: Panel, userInitiated: boolean, turn: number): Promise<void> {
  const reply = await commands.daemon_connect<ConnectReply | null>();
  const error = present(reply?.error);
  if (error) {
    p.vm.connectStartedAt = null;
    const hint = present(reply?.hint);
    p.showToast(hint ? texts.connect_failed_hint({ error, hint }) : texts.connect_failed({ error }));
    return;
  }
  setBusy(p, false);
  p.showToast(reply?.already === true ? texts.connected_already_running() : texts.connected_waiting());
  startFastPoll(p);
  void startWorkbenchAfterConnect(p, userInitiated, turn);
}

async function startWorkbenchAfterConnect(p: Panel, userInitiated: boolean, turn: number): Promise<void> {
  p.vm.connectStartPending = true;
  let reply: ConsoleStartReply | null = null;
  let failure: string | null = null;
  try {
    reply = await commands.console_start<ConsoleStartReply | null>();
  } catch (reason) {
    failure = errorText(reason);
  }
  p.vm.connectStartPending = false;
  if (failure === null) takeAdminPassword(p, reply);
  if (turnsOf(p).turn !== turn) return afterSupersededStart(p, failure === null);
  try {
    if (failure === null) {
      await refreshWorkbench(p);
      // Only a connect the user asked for opens a window; the start-up auto-connect never does.
      if (userInitiated && p.vm.autoOpenConsole && turnsOf(p).turn === turn) {
        commands.console_open({ url: localConsoleUrl(p.vm.workbenchConfig) }).catch((reason) =>
          p.showToast(texts.open_workbench_failed({ error: errorText(reason) })),
        );
      }
      void requestProviderScan(p);
      void probeFda(p, false);
    } else {
      p.showToast(
        isComponentFailure(failure)
          ? texts.components_failed_after_connect({ error: failure })
          : texts.workbench_failed_after_connect({ error: failure }),
      );
      await refreshWorkbench(p);
    }
  } finally {
    stopFastPoll(p);
  }
}

// A disconnect came while the connect's workbench was starting: nothing more of the connect
// happens, and a workbench the start brought up is stopped again (the disconnect may have
// stopped it before it was up). A newer connect does its own start and polling.
async function afterSupersededStart(p: Panel, started: boolean): Promise<void> {
  if (turnsOf(p).connect) return;
  stopFastPoll(p);
  if (started) await commands.console_stop().catch(() => {});
  await refreshWorkbench(p);
}

export async function disconnectFlow(p: Panel): Promise<void> {
  if (p.vm.busy) return;
  takeTurn(p, false);
  noteLinkEndAsked(p);
  p.vm.connectStartedAt = null;
  setBusy(p, true, texts.disconnecting());
  try {
    await commands.console_stop();
  } catch (reason) {
    p.showToast(texts.stop_workbench_failed({ error: errorText(reason) }));
  }
  try {
    await commands.daemon_disconnect();
  } catch (reason) {
    p.showToast(texts.disconnect_failed({ error: errorText(reason) }));
  }
  p.showToast(texts.disconnected());
  setBusy(p, false);
  await Promise.all([refreshDaemonStatus(p), refreshWorkbench(p)]);
}
