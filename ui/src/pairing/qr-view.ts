import * as texts from "../generated/texts";
import { runningNetwork } from "../model/status";
import type { ViewModel } from "../runtime/state";
import { loginQrPayload } from "./payload";

// What the QR area of the home page shows, from the view-model and the clock alone: a hint while
// there is no data plane or just after a phone joined, the gate while nobody is signed in or while
// the daemon's login lapses (then with the request to sign in again), otherwise the login code
// (none yet while its ticket is being created).
export type QrAreaView =
  | { kind: "hint"; text: string }
  | { kind: "gate"; text: string | null; email: string | null }
  | { kind: "code"; payload: string | null };

export function qrAreaView(vm: ViewModel, now: number, baseUrl: string): QrAreaView {
  const { pairing } = vm;
  if (!runningNetwork(vm)) return { kind: "hint", text: texts.qr_hint_connect() };
  if (now < pairing.qrQuietUntil) return { kind: "hint", text: texts.phone_joined_hint({ phone: pairing.joinedPhone }) };
  if (!vm.signedInEmail) return { kind: "gate", text: null, email: null };
  if (vm.daemonBindingLapses) return { kind: "gate", text: texts.sign_in_again(), email: vm.signedInEmail };
  if (pairing.ticketError !== null) return { kind: "hint", text: texts.ticket_failed({ error: pairing.ticketError }) };
  const ticket = pairing.pairingTicket;
  return { kind: "code", payload: ticket ? loginQrPayload(baseUrl, ticket.id, vm.daemonStatus) : null };
}
