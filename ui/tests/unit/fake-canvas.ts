import { vi } from "vitest";

// happy-dom has no 2D canvas. This one keeps what the panel paints: the filled rectangles and
// the last image put, enough to read back a mosaic cell or decode a QR code.

export interface FilledRect {
  color: string;
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface PaintedCanvas {
  rects: FilledRect[];
  image: ImageData | null;
  imagesPut: number;
  // The colour of the last rectangle that covers the point.
  colorAt(x: number, y: number): string | undefined;
}

const painted = new WeakMap<HTMLCanvasElement, PaintedCanvas>();

function fakeContext(canvas: HTMLCanvasElement): object {
  const record: PaintedCanvas = {
    rects: [],
    image: null,
    imagesPut: 0,
    colorAt: (x, y) => [...record.rects].reverse().find((r) => x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h)?.color,
  };
  painted.set(canvas, record);
  const ctx = {
    canvas,
    fillStyle: "#000000",
    fillRect(x: number, y: number, w: number, h: number) {
      record.rects.push({ color: ctx.fillStyle, x, y, w, h });
    },
    clearRect() {},
    createImageData: (w: number, h: number) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4) }),
    putImageData(image: ImageData) {
      record.image = image;
      record.imagesPut += 1;
    },
  };
  return ctx;
}

export function installFakeCanvas(): void {
  const contexts = new WeakMap<HTMLCanvasElement, object>();
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (this: HTMLCanvasElement) {
    if (!contexts.has(this)) contexts.set(this, fakeContext(this));
    return contexts.get(this) as never;
  });
}

export function paintingOf(canvas: HTMLElement): PaintedCanvas {
  const record = painted.get(canvas as HTMLCanvasElement);
  if (!record) throw new Error("nothing was painted on this canvas");
  return record;
}
