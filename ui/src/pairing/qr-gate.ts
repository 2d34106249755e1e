import * as texts from "../generated/texts";
import { setVisible } from "../runtime/elements";
import type { Panel } from "../runtime/panel";
import { paintMosaic } from "./mosaic";

// The language is chosen once per page, before this module is read.
export const SIGN_IN_AGAIN = texts.sign_in_again();

const mosaicDrawn = new WeakSet<Panel>();

// The blurred mosaic with the sign-in form, announced by two pulses when it appears. Asking the
// signed-in account to sign in again, it fills in the e-mail and focuses the password as it appears.
export function drawQrGate(p: Panel, email: string | null): void {
  drawMosaic(p);
  const { el } = p;
  const gate = el.qrGate;
  if (!gate.hidden) return;
  setVisible(gate, true);
  gate.classList.remove("pulse");
  // Reading the layout between removal and re-adding makes the browser play the animation anew.
  void gate.offsetWidth;
  gate.classList.add("pulse");
  if (email === null) return;
  if (!el.homeEmail.value) el.homeEmail.value = email;
  el.homePassword.focus();
}

function drawMosaic(p: Panel): void {
  if (mosaicDrawn.has(p)) return;
  const canvas = p.el.qrMosaic;
  const ctx = canvas.getContext("2d");
  if (!ctx) return;
  paintMosaic(ctx, canvas.width);
  mosaicDrawn.add(p);
}
