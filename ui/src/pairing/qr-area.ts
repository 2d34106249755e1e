import * as texts from "../generated/texts";
import { errorText } from "../runtime/bridge";
import { publicAccessBaseUrl } from "../runtime/config";
import { setText, setVisible } from "../runtime/elements";
import type { Panel } from "../runtime/panel";
import { drawQrCode } from "./qr-code";
import { drawQrGate } from "./qr-gate";
import { qrAreaView } from "./qr-view";

// Draws the QR area from its view. The code is painted again only when its payload changed.

const drawnPayloads = new WeakMap<Panel, string>();

function showHint(p: Panel, text: string | null): void {
  if (text !== null) setText(p.el.qrHint, text);
  setVisible(p.el.qrHint, text !== null);
}

// The hint that replaces the code when the canvas cannot be painted.
function drawCode(p: Panel, payload: string): string | null {
  if (drawnPayloads.get(p) === payload) return null;
  try {
    drawQrCode(p.el.qrCanvas, payload);
  } catch (reason) {
    drawnPayloads.delete(p);
    return texts.ticket_failed({ error: errorText(reason) });
  }
  drawnPayloads.set(p, payload);
  return null;
}

export function renderQrArea(p: Panel): void {
  const view = qrAreaView(p.vm, Date.now(), publicAccessBaseUrl);
  const { el } = p;
  if (view.kind === "gate") drawQrGate(p, view.email);
  else setVisible(el.qrGate, false);
  if (view.kind !== "code") {
    setVisible(el.qrBox, false);
    showHint(p, view.text);
    return;
  }
  const failure = view.payload === null ? null : drawCode(p, view.payload);
  setVisible(el.qrBox, view.payload !== null && failure === null);
  showHint(p, failure);
}
