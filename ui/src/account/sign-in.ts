import { errorText, reportWarning } from "../runtime/bridge";
import type { Panel } from "../runtime/panel";
import { refreshDaemonStatus, refreshWorkbench } from "../polls/refresh";
import { bindDaemon, restartRunningDataPlane } from "../session/daemon-binding";
import { mintDaemonSessionPatiently, storeDaemonSession, type DaemonSession } from "../session/daemon-session";
import { forgetLoginQr, showLoginQr } from "../pairing/login-qr";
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
// as signed in, even when a later step fails (that failure is still the outcome). A sign-out while
// it runs ends it: it then does nothing more, reports nothing and gives false.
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
    const daemonSession = await mintDaemonSessionPatiently(email, password).catch((reason): DaemonSession | null => {
      reportWarning(`daemon 专用会话铸建失败: ${errorText(reason)}`);
      return null;
    });
    if (signedOut()) return false;
    if (daemonSession) storeDaemonSession(daemonSession);
    p.vm.signedInEmail = firstPresent(signedInAs) ?? firstPresent(await sessionEmail().catch(() => null), email);
    p.changes.announce("account");
    await bindDaemon(p);
    if (signedOut()) return false;
    await restartRunningDataPlane(p);
    if (signedOut()) return false;
    forgetLoginQr(p);
    await Promise.all([refreshDaemonStatus(p), refreshWorkbench(p)]);
    if (signedOut()) return false;
    await syncTelemetryFromAccount(p);
    if (signedOut()) return false;
    // A daemon whose login lapses gets no code: the QR area asks for a sign-in instead.
    if (!p.vm.daemonBindingLapses) await showLoginQr(p);
    return true;
  } catch (reason) {
    if (signedOut()) return false;
    throw reason;
  } finally {
    p.vm.signInsRunning -= 1;
  }
}
