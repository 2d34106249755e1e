import jsQR from "jsqr";
import { beforeEach, describe, expect, it } from "vitest";
import { MOSAIC_CELLS, mosaicCells, paintMosaic } from "../../src/pairing/mosaic";
import { loginQrPayload } from "../../src/pairing/payload";
import { drawQrCode } from "../../src/pairing/qr-code";
import { installFakeCanvas, paintingOf } from "./fake-canvas";

const base = "https://access.example";

describe("login QR payload", () => {
  const network = { deviceId: "mac-7f3a" };
  const tunnel = { url: "https://t.example:8443/x/y" };
  it.each([
    ["everything, usual discovery port", { network, transport: { tunnel }, discoveryPort: 19528 },
      `${base}/connect?t=tk-1&d=mac-7f3a&u=https%3A%2F%2Ft.example%3A8443%2Fx%2Fy`],
    ["another discovery port goes last", { network, transport: { tunnel }, discoveryPort: 19600 },
      `${base}/connect?t=tk-1&d=mac-7f3a&u=https%3A%2F%2Ft.example%3A8443%2Fx%2Fy&dsc=19600`],
    ["port 0 and empty texts are left out", { network: { deviceId: "" }, transport: { tunnel: { url: "" } }, discoveryPort: 0 },
      `${base}/connect?t=tk-1`],
    ["no status at all", null, `${base}/connect?t=tk-1`],
    ["ids go in unencoded", { network: { deviceId: "mac/ü 1" }, discoveryPort: 7 }, `${base}/connect?t=tk-1&d=mac/ü 1&dsc=7`],
  ])("%s", (_, status, expected) => {
    expect(loginQrPayload(base, "tk-1", status)).toBe(expected);
  });
});

describe("gate mosaic", () => {
  it("comes from the double-precision generator: its top row and 203 dark cells", () => {
    const cells = mosaicCells();
    const row = (y: number) => cells[y].map((dark) => (dark ? "#" : ".")).join("");
    expect(row(0)).toBe("...#.#...###.#.#..##.");
    expect(cells.flat().filter(Boolean)).toHaveLength(203);
  });

  it("paints the grid on white with three finder squares over it", () => {
    installFakeCanvas();
    const canvas = document.createElement("canvas");
    paintMosaic(canvas.getContext("2d")!, 240);
    const painting = paintingOf(canvas);
    const cell = 240 / MOSAIC_CELLS;
    const cellColor = (x: number, y: number) => painting.colorAt((x + 0.5) * cell, (y + 0.5) * cell);
    expect(painting.rects[0]).toEqual({ color: "#ffffff", x: 0, y: 0, w: 240, h: 240 });

    const generated = mosaicCells();
    const finderRings = (x: number, y: number) => [0, 1, 2, 3].map((i) => cellColor(x + i, y + i));
    for (const [x, y] of [[0, 0], [14, 0], [0, 14]]) {
      expect(finderRings(x, y)).toEqual(["#1a1a1a", "#ffffff", "#1a1a1a", "#1a1a1a"]);
    }
    // Outside the finders every cell is the generator's.
    for (const [x, y] of [[7, 0], [10, 3], [20, 20], [8, 12], [13, 19]]) {
      expect(cellColor(x, y)).toBe(generated[y][x] ? "#1a1a1a" : "#ffffff");
    }
  });
});

describe("QR drawing", () => {
  beforeEach(installFakeCanvas);

  // Level M and the smallest version: version 7 holds 122 bytes at M (154 at L), version 8 holds
  // 152 at M (192 at L), version 9 180 at M. Version 9's 55 modules are where a width computed
  // as modules × (240 / modules) falls short of 240.
  it.each([
    [8, "mac-7f3a9c21d4e8", "https://tunnel.example/t/abc", 129],
    [9, "9f86d081884c7d659a2feaa0c55ad015", "https://tunnel.roamdesk.test/d/9f86d081884c", 160],
  ])("version %i: 240 px, black on white, a one-module quiet zone, decodable", (version, deviceId, tunnel, length) => {
    const canvas = document.createElement("canvas");
    const payload = loginQrPayload(base, "0b8e2c6a-3f1d-4e55-9a77-1c2d3e4f5a6b", {
      network: { deviceId },
      transport: { tunnel: { url: tunnel } },
    });
    expect(payload).toHaveLength(length);
    drawQrCode(canvas, payload);
    const image = paintingOf(canvas).image!;
    expect([image.width, image.height, canvas.width, canvas.height]).toEqual([240, 240, 240, 240]);
    const decoded = jsQR(image.data, 240, 240)!;
    expect([decoded.data, decoded.version]).toEqual([payload, version]);

    const module = 240 / (17 + 4 * version + 2);
    const pixel = (x: number, y: number) => Array.from(image.data.slice((y * 240 + x) * 4, (y * 240 + x) * 4 + 4));
    const [white, black] = [[255, 255, 255, 255], [0, 0, 0, 255]];
    const inside = Math.ceil(module);
    const lastQuiet = Math.floor(module) - 1;
    expect([pixel(lastQuiet, lastQuiet), pixel(inside, inside)]).toEqual([white, black]);
    expect([pixel(inside, 239), pixel(inside, 239 - inside), pixel(239, 239)]).toEqual([white, black, white]);
    const colours = new Set<string>();
    for (let i = 0; i < image.data.length; i += 4) colours.add(Array.from(image.data.slice(i, i + 4)).join());
    expect([...colours].sort()).toEqual(["0,0,0,255", "255,255,255,255"]);
  });
});
