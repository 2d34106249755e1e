import * as texts from "../generated/texts";
import { errorText } from "../runtime/bridge";
import type { PairingTicket } from "../model/pairing";
import type { Panel } from "../runtime/panel";
import { phoneName } from "../model/phones";
import { createPairingTicket, readPairingTicket } from "./tickets";

// The login code's ticket and the poll that notices the phone. Each change of them is announced
// as "pairing"; what the QR area shows follows from them.

export const REDEMPTION_POLL_MS = 2_000;
export const QUIET_AFTER_REDEMPTION_MS = 15_000;
// A ticket this close to its expiry is replaced before it is shown again.
const TICKET_RENEW_MARGIN_MS = 3_000;

// What pairing works on: no page, only the state, its signal, the toast and the poll's timer.
export type PairingPanel = Pick<Panel, "vm" | "changes" | "showToast" | "redemptionPoll">;

// Overlapping reactions (the status and the workbench refresh answering together after a wake)
// share one new ticket instead of making one each.
const ticketsInCreation = new WeakMap<PairingPanel, Promise<PairingTicket>>();

function newTicket(p: PairingPanel): Promise<PairingTicket> {
  let ticket = ticketsInCreation.get(p);
  if (!ticket) {
    ticket = createPairingTicket().finally(() => ticketsInCreation.delete(p));
    ticketsInCreation.set(p, ticket);
  }
  return ticket;
}

// A ticket that stays valid for a while yet, with its redemption poll.
export async function holdFreshTicket(p: PairingPanel): Promise<void> {
  const { pairing } = p.vm;
  const stops = pairing.stops;
  const account = p.vm.signedInEmail;
  const held = pairing.pairingTicket;
  if (held && Date.now() <= held.expiresAt - TICKET_RENEW_MARGIN_MS) return;
  try {
    const ticket = await newTicket(p);
    // Stopped while the backend answered (sign-out, data plane off): that stop has the last word.
    if (pairing.stops !== stops || pairing.pairingTicket?.id === ticket.id) return;
    pairing.pairingTicket = ticket;
    pairing.ticketAccount = account;
    pairing.ticketError = null;
    startRedemptionPoll(p);
  } catch (reason) {
    if (pairing.stops !== stops) return;
    pairing.ticketError = errorText(reason);
  }
  p.changes.announce("pairing");
}

function startRedemptionPoll(p: PairingPanel): void {
  stopRedemptionPoll(p);
  const id = p.vm.pairing.pairingTicket?.id;
  if (!id) return;
  p.redemptionPoll = setInterval(() => void pollTicket(p, id), REDEMPTION_POLL_MS);
}

function stopRedemptionPoll(p: PairingPanel): void {
  if (p.redemptionPoll === null) return;
  clearInterval(p.redemptionPoll);
  p.redemptionPoll = null;
}

// A ticket that ran out is dropped quietly: the next change of the daemon replaces it.
async function pollTicket(p: PairingPanel, id: string): Promise<void> {
  const { pairing } = p.vm;
  const ticket = pairing.pairingTicket;
  if (ticket?.id !== id) return;
  if (Date.now() > ticket.expiresAt) {
    pairing.pairingTicket = null;
    stopRedemptionPoll(p);
    return;
  }
  const state = await readPairingTicket(id);
  // Reads overlap when the backend is slow: only the first answer for the current ticket counts.
  if (state?.status !== "redeemed" || pairing.pairingTicket?.id !== id) return;
  stopPairing(p);
  pairing.joinedPhone = phoneName(state.deviceLabel);
  pairing.qrQuietUntil = Date.now() + QUIET_AFTER_REDEMPTION_MS;
  p.showToast(texts.phone_joined_toast({ phone: pairing.joinedPhone }));
  p.changes.announce("pairing");
  p.changes.announce("phoneJoined");
}

// Drops the ticket and its poll; a ticket still being created is dropped as it comes.
export function stopPairing(p: PairingPanel): void {
  stopRedemptionPoll(p);
  const { pairing } = p.vm;
  pairing.pairingTicket = null;
  pairing.ticketAccount = null;
  pairing.ticketError = null;
  pairing.stops += 1;
}
