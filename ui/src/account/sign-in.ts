import { errorText, reportWarning } from "../runtime/bridge";
import type { Panel } from "../runtime/panel";
import { refreshDaemonStatus, refreshWorkbench } from "../polls/refresh";
import { bindDaemonAndRestart } from "../session/daemon-binding";
import { mintDaemonSession, storeDaemonSession } from "../session/daemon-session";
import { forgetLoginQr, showLoginQr } from "../pairing/login-qr";
import { accountSignIn, sessionEmail } from "../session/panel-session";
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
// as signed in, even when a later step fails (that failure is still the outcome).
export async function signIn(p: Panel, email: string, password: string): Promise<void> {
  const signedInAs = await accountSignIn(email, password);
  try {
    storeDaemonSession(await mintDaemonSession(email, password));
  } catch (reason) {
    reportWarning(`daemon 专用会话铸建失败: ${errorText(reason)}`);
  }
  p.vm.signedInEmail =
    firstPresent(signedInAs) ?? firstPresent(await sessionEmail().catch(() => null), email);

  await bindDaemonAndRestart(p);
  forgetLoginQr(p);
  await Promise.all([refreshDaemonStatus(p), refreshWorkbench(p)]);
  await syncTelemetryFromAccount(p);
  await showLoginQr(p);
}
