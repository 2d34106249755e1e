import * as texts from "../generated/texts";
import * as commands from "../generated/commands";
import { errorText, reportWarning } from "../runtime/bridge";
import type { DaemonStatus } from "../model/records";
import { boundToAnAccount, needsRebind } from "../model/rebind";
import { runningNetwork } from "../model/status";
import { refreshDaemonStatus } from "../polls/refresh";
import { inLane, type Operation } from "./account-lane";
import type { Panel } from "../runtime/panel";
import { bindDaemon, restartRunningDataPlane } from "./daemon-binding";
import { daemonSessionPending } from "./daemon-session";
import { sessionUserId } from "./panel-session";

// The daemon's bindings after the sign-in's own, each an operation of the account's lane: before
// a connect (the user's, the start-up's, a wake's), the QR area's once per page life, and the
// hand-over of a session minted for the daemon while it did not answer.

type AccountPanel = Pick<Panel, "vm" | "changes" | "showToast">;

// Before a connect: binds the daemon to the signed-in account when it belongs to none or to
// another. Gives whether the connect goes on: not after a sign-out meanwhile, and an automatic
// one not for a daemon bound to an account while nobody is signed in here.
export function rebindForConnect(p: AccountPanel, automatic: boolean): Promise<boolean> {
  return inLane(p, "rebindForConnect", (op) => runRebindForConnect(p, op, automatic), false);
}

async function runRebindForConnect(p: AccountPanel, op: Operation, automatic: boolean): Promise<boolean> {
  if (p.vm.signedInEmail === null) {
    const network = p.vm.daemonStatus?.network;
    return !automatic || !boundToAnAccount(network?.authBound, network?.uid);
  }
  const status = await commands.daemon_status<DaemonStatus | null>().catch(() => null);
  const appUid = await sessionUserId().catch(() => null);
  const needed = needsRebind(p.vm.signedInEmail, status?.network?.authBound, status?.network?.uid, appUid) || daemonSessionPending(appUid);
  if (!op.current()) return false;
  if (!needed) return true;
  await bindDaemon(p, op.current);
  await refreshDaemonStatus(p);
  return op.current();
}

const codeRebindTried = new WeakSet<AccountPanel>();

// The QR area's: binds the daemon to the signed-in account when it belongs to another one or to
// none, at most once per page life. True when it did (the status refresh it ends with brings the
// next reaction). Asked during a sign-in, it runs after it and finds the daemon bound.
export function rebindForCode(p: AccountPanel): Promise<boolean> {
  return inLane(p, "rebindForCode", (op) => runRebindForCode(p, op), false);
}

async function runRebindForCode(p: AccountPanel, op: Operation): Promise<boolean> {
  const network = runningNetwork(p.vm);
  if (codeRebindTried.has(p) || !network || !p.vm.signedInEmail || p.vm.daemonBindingLapses) return false;
  const appUid = network.uid ? await sessionUserId().catch(() => null) : null;
  if (!op.current() || codeRebindTried.has(p)) return false;
  if (network.uid && appUid && appUid !== network.uid) return rebind(p, op, texts.rebound(), texts.rebind_failed);
  if (network.authBound !== true) return rebind(p, op, texts.account_network_joined(), texts.account_network_failed);
  return false;
}

async function rebind(p: AccountPanel, op: Operation, doneToast: string, failed: (values: { error: string }) => string): Promise<true> {
  codeRebindTried.add(p);
  try {
    await bindDaemon(p, op.current);
    if (!op.current()) return true;
    await restartRunningDataPlane(p);
    if (op.current()) p.showToast(p.vm.daemonBindingLapses ? texts.sign_in_again() : doneToast);
    await refreshDaemonStatus(p);
  } catch (reason) {
    if (op.current()) p.showToast(failed({ error: errorText(reason) }));
  }
  return true;
}

// A daemon that did not answer at sign-in gets the session minted for it once it answers, and a
// running data plane restarts to take it.
export function handOverDaemonSession(p: AccountPanel): Promise<void> {
  return inLane(p, "handOver", (op) => runHandOver(p, op), undefined);
}

async function runHandOver(p: AccountPanel, op: Operation): Promise<void> {
  if (!p.vm.daemonReachable || !p.vm.signedInEmail) return;
  if (!daemonSessionPending(await sessionUserId().catch(() => null)) || !op.current()) return;
  try {
    await bindDaemon(p, op.current);
    if (!op.current()) return;
    await restartRunningDataPlane(p);
    if (op.current()) p.showToast(texts.rebound());
    await refreshDaemonStatus(p);
  } catch (reason) {
    reportWarning(`daemon 会话移交失败: ${errorText(reason)}`);
  }
}
