import * as texts from "../generated/texts";
import { errorText } from "../runtime/bridge";
import { publicAccessBaseUrl } from "../runtime/config";
import { setText, setVisible } from "../runtime/elements";
import type { PairingTicket } from "../runtime/pairing-state";
import type { Panel } from "../runtime/panel";
import { phoneName } from "../model/phones";
import { loginQrPayload } from "./payload";
import { drawQrCode } from "./qr-code";
import { createPairingTicket, readPairingTicket } from "./tickets";

// The login QR code: a ticket, the code that carries it, and the poll that notices the phone.

export const REDEMPTION_POLL_MS = 2_000;
export const QUIET_AFTER_REDEMPTION_MS = 15_000;
// A ticket this close to its expiry is replaced before it is shown again.
const TICKET_RENEW_MARGIN_MS = 3_000;

// Draws that overlap (the status and the workbench refresh answering together after a wake)
// share one new ticket instead of making one each.
const ticketsInCreation = new WeakMap<Panel, Promise<PairingTicket>>();

function newTicket(p: Panel): Promise<PairingTicket> {
  let ticket = ticketsInCreation.get(p);
  if (!ticket) {
    ticket = createPairingTicket().finally(() => ticketsInCreation.delete(p));
    ticketsInCreation.set(p, ticket);
  }
  return ticket;
}

export async function showLoginQr(p: Panel): Promise<void> {
  const { el, pairing } = p;
  const stops = pairing.stops;
  try {
    const held = pairing.pairingTicket;
    if (!held || Date.now() > held.expiresAt - TICKET_RENEW_MARGIN_MS) {
      const ticket = await newTicket(p);
      // Stopped while the backend answered (sign-out, data plane off): the area belongs to
      // whoever stopped it.
      if (pairing.stops !== stops) return;
      if (pairing.pairingTicket?.id !== ticket.id) {
        pairing.pairingTicket = ticket;
        pairing.renderedQrPayload = null;
        startRedemptionPoll(p);
      }
    }
    const payload = loginQrPayload(publicAccessBaseUrl, pairing.pairingTicket!.id, p.vm.daemonStatus);
    if (payload !== pairing.renderedQrPayload) {
      drawQrCode(el.qrCanvas, payload);
      pairing.renderedQrPayload = payload;
    }
    setVisible(el.qrBox, true);
    setVisible(el.qrHint, false);
  } catch (reason) {
    if (pairing.stops !== stops) return;
    setVisible(el.qrBox, false);
    showHint(p, texts.ticket_failed({ error: errorText(reason) }));
  }
}

export function showHint(p: Panel, text: string): void {
  setText(p.el.qrHint, text);
  setVisible(p.el.qrHint, true);
}

export function startRedemptionPoll(p: Panel): void {
  stopRedemptionPoll(p);
  const id = p.pairing.pairingTicket?.id;
  if (!id) return;
  p.pairing.redemptionPoll = setInterval(() => void pollTicket(p, id), REDEMPTION_POLL_MS);
}

function stopRedemptionPoll(p: Panel): void {
  if (p.pairing.redemptionPoll === null) return;
  clearInterval(p.pairing.redemptionPoll);
  p.pairing.redemptionPoll = null;
}

async function pollTicket(p: Panel, id: string): Promise<void> {
  const { pairing } = p;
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
  forgetLoginQr(p);
  pairing.qrQuietUntil = Date.now() + QUIET_AFTER_REDEMPTION_MS;
  const label = phoneName(state.deviceLabel);
  setVisible(p.el.qrBox, false);
  showHint(p, texts.phone_joined_hint({ phone: label }));
  p.showToast(texts.phone_joined_toast({ phone: label }));
  p.changes.announce("phoneJoined");
}

export function stopPairing(p: Panel): void {
  stopRedemptionPoll(p);
  p.pairing.pairingTicket = null;
  p.pairing.stops += 1;
}

// Stops the pairing and forgets the code drawn, so that the next code is drawn anew.
export function forgetLoginQr(p: Panel): void {
  stopPairing(p);
  p.pairing.renderedQrPayload = null;
}
