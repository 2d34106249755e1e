import { setVisible } from "../runtime/elements";
import type { Panel } from "../runtime/panel";
import { paintMosaic } from "./mosaic";

// Nobody signed in: the blurred mosaic with the sign-in form, announced by two pulses.
export function showQrGate(p: Panel): void {
  drawMosaic(p);
  const gate = p.el.qrGate;
  const wasHidden = gate.hidden;
  setVisible(gate, true);
  if (wasHidden) {
    gate.classList.remove("pulse");
    // Reading the layout between removal and re-adding makes the browser play the animation anew.
    void gate.offsetWidth;
    gate.classList.add("pulse");
  }
}

export function drawMosaic(p: Panel): void {
  if (p.pairing.mosaicDrawn) return;
  const canvas = p.el.qrMosaic;
  const ctx = canvas.getContext("2d");
  if (!ctx) return;
  paintMosaic(ctx, canvas.width);
  p.pairing.mosaicDrawn = true;
}
