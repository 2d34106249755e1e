import { rebindForCode } from "../session/rebinds";
import { holdFreshTicket, stopPairing, type PairingPanel } from "./login-qr";
import { runningNetwork } from "../model/status";

// What follows a change of the daemon or of the account for the login code: no ticket while there
// is no data plane, nobody is signed in or the daemon's login lapses; otherwise a ticket (after
// making sure, once per page life, that the daemon belongs to the signed-in account). Ends by
// announcing "pairing", which draws the QR area.

export async function keepPairing(p: PairingPanel): Promise<void> {
  await pair(p);
  p.changes.announce("pairing");
}

async function pair(p: PairingPanel): Promise<void> {
  const { vm } = p;
  const network = runningNetwork(vm);
  if (!network) return stopPairing(p);
  // Just after a phone joined, the area tells so and holds no ticket.
  if (Date.now() < vm.pairing.qrQuietUntil) return;
  if (!vm.signedInEmail || vm.daemonBindingLapses) return stopPairing(p);
  const stops = vm.pairing.stops;
  // A binding made here brings the next reaction through its status refresh.
  if (await rebindForCode(p)) return;
  // A newer reaction stopped pairing while the account was read; it has the last word.
  if (vm.pairing.stops !== stops || !vm.signedInEmail) return;
  await holdFreshTicket(p);
}

// Another account, or none: the last one's ticket goes, and pairing starts anew. The same account
// signed in again keeps its ticket.
export function pairAnew(p: PairingPanel): Promise<void> {
  if (p.vm.pairing.ticketAccount !== p.vm.signedInEmail) stopPairing(p);
  return keepPairing(p);
}
