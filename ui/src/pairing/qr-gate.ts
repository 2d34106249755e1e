import * as texts from "../generated/texts";
import { setVisible } from "../runtime/elements";
import type { Panel } from "../runtime/panel";
import { showHint } from "./login-qr";
import { paintMosaic } from "./mosaic";

// The language is chosen once per page, before this module is read.
export const SIGN_IN_AGAIN = texts.sign_in_again();

// Nobody signed in: the blurred mosaic with the sign-in form, announced by two pulses. True when
// the gate has just appeared.
export function showQrGate(p: Panel): boolean {
  drawMosaic(p);
  const gate = p.el.qrGate;
  const wasHidden = Boolean(gate.hidden);
  setVisible(gate, true);
  if (wasHidden) {
    gate.classList.remove("pulse");
    // Reading the layout between removal and re-adding makes the browser play the animation anew.
    void gate.offsetWidth;
    gate.classList.add("pulse");
  }
  return wasHidden;
}

// The daemon's login lapses: the gate asks the signed-in account for its password again, the
// e-mail filled in and the password focused when the gate appears.
export function askForSignInAgain(p: Panel, email: string): void {
  showHint(p, SIGN_IN_AGAIN);
  if (!showQrGate(p)) return;
  if (!p.el.homeEmail.value) p.el.homeEmail.value = email;
  p.el.homePassword.focus();
}

export function drawMosaic(p: Panel): void {
  if (p.pairing.mosaicDrawn) return;
  const canvas = p.el.qrMosaic;
  const ctx = canvas.getContext("2d");
  if (!ctx) return;
  paintMosaic(ctx, canvas.width);
  p.pairing.mosaicDrawn = true;
}
