// The decorative mosaic of the QR gate: a fixed pseudo-random 21 × 21 grid with three finder
// squares, so that it reads as "a QR code, still locked". It encodes nothing.

export const MOSAIC_CELLS = 21;
const DARK = "#1a1a1a";
const LIGHT = "#ffffff";
const SEED = 20260808;
const DARK_BELOW = 0.42;
const FINDER_CORNERS: ReadonlyArray<[number, number]> = [
  [0, 0],
  [14, 0],
  [0, 14],
];

// A linear congruential generator computed in doubles: the product loses low bits before the
// truncation, and the picture depends on exactly that, so no integer arithmetic here.
function mosaicGenerator(): () => number {
  let s = SEED;
  return () => {
    s = (Math.trunc(s * 1103515245 + 12345) >>> 0) & 0x7fffffff;
    return s / 2147483647;
  };
}

// Which cells the generator darkens, row by row from the top, before the finder squares.
export function mosaicCells(): boolean[][] {
  const draw = mosaicGenerator();
  return Array.from({ length: MOSAIC_CELLS }, () => Array.from({ length: MOSAIC_CELLS }, () => draw() < DARK_BELOW));
}

export function paintMosaic(ctx: CanvasRenderingContext2D, size: number): void {
  const cell = size / MOSAIC_CELLS;
  const fill = (color: string, column: number, row: number, cells: number) => {
    ctx.fillStyle = color;
    ctx.fillRect(column * cell, row * cell, cells * cell, cells * cell);
  };
  fill(LIGHT, 0, 0, MOSAIC_CELLS);
  mosaicCells().forEach((row, y) => row.forEach((dark, x) => dark && fill(DARK, x, y, 1)));
  for (const [x, y] of FINDER_CORNERS) {
    fill(DARK, x, y, 7);
    fill(LIGHT, x + 1, y + 1, 5);
    fill(DARK, x + 2, y + 2, 3);
  }
}
