import type { Panel } from "../app/panel";

// Where sign-in and sign-out reach into the login QR code: stop the pairing on screen and forget
// the code drawn, and show a fresh code after a sign-in. Until the QR code exists these do nothing.

export function stopPairing(_p: Panel): void {}

export function forgetRenderedQrPayload(_p: Panel): void {}

export async function showLoginQr(_p: Panel): Promise<void> {}
