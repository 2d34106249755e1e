// A ticket the phone redeems to log in; `expiresAt` in ms since the epoch.
export interface PairingTicket {
  id: string;
  expiresAt: number;
}

// The pairing of phones through the login code, for the life of the page.
export interface PairingState {
  // The ticket behind the code on screen (its 2 s redemption poll is the panel's timer).
  pairingTicket: PairingTicket | null;
  // The e-mail of the account the ticket was made for.
  ticketAccount: string | null;
  // Why the last ticket could not be created; cleared by the next ticket or stop.
  ticketError: string | null;
  // Counts the stops of pairing: a ticket whose creation began before a stop is dropped.
  stops: number;
  // After a phone joined, the area tells its name until then (ms since the epoch).
  joinedPhone: string;
  qrQuietUntil: number;
}

export function initialPairingState(): PairingState {
  return { pairingTicket: null, ticketAccount: null, ticketError: null, stops: 0, joinedPhone: "", qrQuietUntil: 0 };
}
