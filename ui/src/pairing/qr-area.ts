import * as texts from "../generated/texts";
import { bindDaemon, restartRunningDataPlane } from "../session/daemon-binding";
import { sessionUserId } from "../session/panel-session";
import { errorText } from "../runtime/bridge";
import { setVisible } from "../runtime/elements";
import type { Panel } from "../runtime/panel";
import { refreshDaemonStatus } from "../polls/refresh";
import type { DaemonStatus } from "../model/records";
import { forgetLoginQr, showHint, showLoginQr, stopPairing } from "./login-qr";
import { askForSignInAgain, showQrGate, SIGN_IN_AGAIN } from "./qr-gate";

// The QR area of the home page, chosen anew on every renderAll: a hint while there is no data
// plane, the gate while nobody is signed in or while the daemon's login lapses, otherwise the
// login code (after making sure, once per page life, that the daemon belongs to the signed-in
// account).

type Network = NonNullable<DaemonStatus["network"]>;

export async function renderQrArea(p: Panel): Promise<void> {
  const { vm, el, pairing } = p;
  const status = vm.daemonStatus;
  if (!vm.daemonReachable || status?.transport?.running !== true || !status.network) {
    forgetLoginQr(p);
    setVisible(el.qrBox, false);
    setVisible(el.qrGate, false);
    showHint(p, texts.qr_hint_connect());
    return;
  }
  if (Date.now() < pairing.qrQuietUntil) return;
  if (!vm.signedInEmail || vm.daemonBindingLapses) {
    stopPairing(p);
    setVisible(el.qrBox, false);
    if (vm.signedInEmail) {
      askForSignInAgain(p, vm.signedInEmail);
    } else {
      setVisible(el.qrHint, false);
      showQrGate(p);
    }
    return;
  }
  const stops = pairing.stops;
  if (await rebindOnce(p, status.network)) return;
  // A newer render stopped pairing while the account was read; it owns the area now.
  if (pairing.stops !== stops) return;
  setVisible(el.qrGate, false);
  await showLoginQr(p);
}

// Binds the daemon to the signed-in account when it belongs to another one or to none; at most
// once per page life, and never beside a sign-in, which binds the daemon with a session of its own.
// True when it did (the status refresh it ends with draws the area again).
async function rebindOnce(p: Panel, network: Network): Promise<boolean> {
  const leftAlone = () => p.pairing.rebindAttempted || p.vm.signInsRunning > 0;
  if (leftAlone()) return false;
  if (network.uid) {
    const appUid = await sessionUserId().catch(() => null);
    if (leftAlone()) return false;
    if (appUid && appUid !== network.uid) {
      await rebind(p, texts.rebound(), texts.rebind_failed);
      return true;
    }
  }
  if (network.authBound !== true) {
    await rebind(p, texts.account_network_joined(), texts.account_network_failed);
    return true;
  }
  return false;
}

async function rebind(p: Panel, doneToast: string, failed: (values: { error: string }) => string): Promise<void> {
  p.pairing.rebindAttempted = true;
  try {
    await bindDaemon(p);
    await restartRunningDataPlane(p);
    p.showToast(p.vm.daemonBindingLapses ? SIGN_IN_AGAIN : doneToast);
    await refreshDaemonStatus(p);
  } catch (reason) {
    p.showToast(failed({ error: errorText(reason) }));
  }
}
