// A ticket the phone redeems to log in; `expiresAt` in ms since the epoch.
export interface PairingTicket {
  id: string;
  expiresAt: number;
}

// What the QR area keeps for the life of the page.
export interface PairingState {
  // The ticket behind the code on screen, and the 2 s poll that watches it.
  pairingTicket: PairingTicket | null;
  redemptionPoll: ReturnType<typeof setInterval> | null;
  // Counts the stops of pairing: a ticket whose creation began before a stop is dropped.
  stops: number;
  renderedQrPayload: string | null;
  // After a phone joined, the area keeps its message until then (ms since the epoch).
  qrQuietUntil: number;
  rebindAttempted: boolean;
  mosaicDrawn: boolean;
}

export function initialPairingState(): PairingState {
  return {
    pairingTicket: null,
    redemptionPoll: null,
    stops: 0,
    renderedQrPayload: null,
    qrQuietUntil: 0,
    rebindAttempted: false,
    mosaicDrawn: false,
  };
}
