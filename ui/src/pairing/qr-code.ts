import QRCode from "qrcode";

export const QR_WIDTH_PX = 240;

// Level M, the smallest version that holds the text, black on white, a one-module quiet zone,
// 240 px wide: each module is 240 / (modules + 2) px, unrounded. The encoder writes the pixels
// itself and sets the canvas size.
export function drawQrCode(canvas: HTMLCanvasElement, text: string): void {
  let failure: Error | null | undefined;
  QRCode.toCanvas(
    canvas,
    text,
    { errorCorrectionLevel: "M", margin: 1, width: QR_WIDTH_PX, color: { dark: "#000000ff", light: "#ffffffff" } },
    (error) => (failure = error),
  );
  if (failure) throw failure;
}
