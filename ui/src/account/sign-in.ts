import { errorText, reportWarning } from "../runtime/bridge";
import type { Panel } from "../runtime/panel";
import { refreshDaemonStatus, refreshWorkbench } from "../polls/refresh";
import { bindDaemon, restartRunningDataPlane } from "../session/daemon-binding";
import { mintDaemonSessionPatiently, storeDaemonSession, type DaemonSession } from "../session/daemon-session";
import { accountSignIn, endPanelSession, sessionEmail } from "../session/panel-session";
import { syncTelemetryFromAccount } from "./telemetry";

// The first candidate that is not empty after trimming, trimmed.
export function firstPresent(...candidates: (string | null | undefined)[]): string | null {
  for (const candidate of candidates) {
    const trimmed = candidate?.trim();
    if (trimmed) return trimmed;
  }
  return null;
}

// Signs the panel in, gives the daemon its own session of the account and restarts a running
// data plane so that it takes effect. Once the backend has accepted the password the panel counts
// as signed in, even when a later step fails (that failure is still the outcome): the sign-in ends
// by setting who is signed in and announcing it, whatever the later steps did. A sign-out while it
// runs ends it: it then does nothing more, reports nothing and gives false.
export async function signIn(p: Panel, email: string, password: string): Promise<boolean> {
  const signOuts = p.vm.signOuts;
  const signedOut = () => p.vm.signOuts !== signOuts;
  p.vm.signInsRunning += 1;
  try {
    const signedInAs = await accountSignIn(email, password);
    if (signedOut()) {
      // The sign-out came before the backend's answer, which stored a new session.
      await endPanelSession();
      return false;
    }
    try {
      return await bindAccount(p, email, password, signedOut);
    } finally {
      await setSignedIn(p, signedInAs, email, signedOut);
    }
  } catch (reason) {
    if (signedOut()) return false;
    throw reason;
  } finally {
    p.vm.signInsRunning -= 1;
  }
}

// The daemon's own session, its binding and what follows from it; false once signed out meanwhile.
async function bindAccount(p: Panel, email: string, password: string, signedOut: () => boolean): Promise<boolean> {
  const daemonSession = await mintDaemonSessionPatiently(email, password).catch((reason): DaemonSession | null => {
    reportWarning(`daemon 专用会话铸建失败: ${errorText(reason)}`);
    return null;
  });
  if (signedOut()) return false;
  if (daemonSession) storeDaemonSession(daemonSession);
  await bindDaemon(p);
  if (signedOut()) return false;
  await restartRunningDataPlane(p);
  if (signedOut()) return false;
  await Promise.all([refreshDaemonStatus(p), refreshWorkbench(p)]);
  if (signedOut()) return false;
  await syncTelemetryFromAccount(p);
  return !signedOut();
}

// Who is signed in is announced as "account": the login code of the account follows from it.
async function setSignedIn(p: Panel, signedInAs: string | null, email: string, signedOut: () => boolean): Promise<void> {
  const signedInEmail = firstPresent(signedInAs) ?? firstPresent(await sessionEmail().catch(() => null), email);
  if (signedOut()) return;
  p.vm.signedInEmail = signedInEmail;
  p.changes.announce("account");
}
