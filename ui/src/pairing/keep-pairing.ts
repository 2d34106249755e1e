import * as texts from "../generated/texts";
import type { DaemonStatus } from "../model/records";
import { refreshDaemonStatus } from "../polls/refresh";
import { errorText } from "../runtime/bridge";
import { bindDaemon, restartRunningDataPlane } from "../session/daemon-binding";
import { sessionUserId } from "../session/panel-session";
import { holdFreshTicket, stopPairing, type PairingPanel } from "./login-qr";
import { pairingNetwork } from "./qr-view";

// What follows a change of the daemon or of the account for the login code: no ticket while there
// is no data plane, nobody is signed in or the daemon's login lapses; otherwise a ticket (after
// making sure, once per page life, that the daemon belongs to the signed-in account). Ends by
// announcing "pairing", which draws the QR area.

type Network = NonNullable<DaemonStatus["network"]>;

export async function keepPairing(p: PairingPanel): Promise<void> {
  await pair(p);
  p.changes.announce("pairing");
}

async function pair(p: PairingPanel): Promise<void> {
  const { vm } = p;
  const network = pairingNetwork(vm);
  if (!network) return stopPairing(p);
  // Just after a phone joined, the area tells so and holds no ticket.
  if (Date.now() < vm.pairing.qrQuietUntil) return;
  if (!vm.signedInEmail || vm.daemonBindingLapses) return stopPairing(p);
  const stops = vm.pairing.stops;
  if (await rebindOnce(p, network)) return;
  // A newer reaction stopped pairing while the account was read; it has the last word.
  if (vm.pairing.stops !== stops) return;
  await holdFreshTicket(p);
}

// Binds the daemon to the signed-in account when it belongs to another one or to none; at most
// once per page life, and never beside a sign-in, which binds the daemon with a session of its own.
// True when it did (the status refresh it ends with brings the next reaction).
async function rebindOnce(p: PairingPanel, network: Network): Promise<boolean> {
  const leftAlone = () => p.vm.pairing.rebindAttempted || p.vm.signInsRunning > 0;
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

async function rebind(p: PairingPanel, doneToast: string, failed: (values: { error: string }) => string): Promise<void> {
  p.vm.pairing.rebindAttempted = true;
  try {
    await bindDaemon(p);
    await restartRunningDataPlane(p);
    p.showToast(p.vm.daemonBindingLapses ? texts.sign_in_again() : doneToast);
    await refreshDaemonStatus(p);
  } catch (reason) {
    p.showToast(failed({ error: errorText(reason) }));
  }
}

// Another account, or none: the last one's ticket goes, and pairing starts anew. The same account
// signed in again keeps its ticket.
export function pairAnew(p: PairingPanel): Promise<void> {
  if (p.vm.pairing.ticketAccount !== p.vm.signedInEmail) stopPairing(p);
  return keepPairing(p);
}
