import type { Panel } from "../app/panel";

// Where sign-in and sign-out reach into the login QR code: stop the pairing on screen and forget
// the code drawn, and show a fresh code after a sign-in.

export { showLoginQr, stopPairing } from "../pairing/login-qr";

export function forgetRenderedQrPayload(p: Panel): void {
  p.pairing.renderedQrPayload = null;
}
