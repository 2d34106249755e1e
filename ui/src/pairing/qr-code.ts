import QRCode from "qrcode";

export const QR_WIDTH_PX = 240;
const DARK = [0, 0, 0, 255];
const LIGHT = [255, 255, 255, 255];

// Level M, the smallest version that holds the text, black on white, a one-module quiet zone,
// 240 px wide with modules of 240 / (modules + 2) px, unrounded. The pixels are written here:
// the encoder's own canvas renderer rounds the image width down (239 px at version 9).
export function drawQrCode(canvas: HTMLCanvasElement, text: string): void {
  const { modules } = QRCode.create(text, { errorCorrectionLevel: "M" });
  const modulePx = QR_WIDTH_PX / (modules.size + 2);
  const moduleAt = (px: number) => Math.floor(px / modulePx) - 1;
  const dark = (row: number, column: number) =>
    row >= 0 && column >= 0 && row < modules.size && column < modules.size && modules.data[row * modules.size + column] !== 0;

  canvas.width = QR_WIDTH_PX;
  canvas.height = QR_WIDTH_PX;
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new Error("canvas unavailable");
  const image = ctx.createImageData(QR_WIDTH_PX, QR_WIDTH_PX);
  for (let y = 0; y < QR_WIDTH_PX; y++) {
    for (let x = 0; x < QR_WIDTH_PX; x++) image.data.set(dark(moduleAt(y), moduleAt(x)) ? DARK : LIGHT, (y * QR_WIDTH_PX + x) * 4);
  }
  ctx.putImageData(image, 0, 0);
}
