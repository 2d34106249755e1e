// Finds the Chinese texts written into the code: the pieces of string literals (C++, TypeScript,
// JavaScript) and the text nodes and attribute values of HTML that hold a Chinese character.
// Comments are skipped; a piece on a line that writes the log is marked as such.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const checkout = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

// Han characters, CJK punctuation (「」。) and full-width forms (：（）).
export const CHINESE = /[\u3000-\u303f\u3400-\u4dbf\u4e00-\u9fff\uff00-\uffef]/;

const LOG_LINE = /\blog::\w+\(|\breportWarning\(/;

// The files whose texts a person may read: the native sources and the panel.
export function codeFiles(root = checkout) {
  const found = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(path.join(root, dir), { withFileTypes: true })) {
      const relative = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(relative);
      else if (/\.(cpp|h|ts|js|css|html)$/.test(entry.name)) found.push(relative);
    }
  };
  walk("src");
  walk("ui/src");
  found.push("ui/index.html");
  return found.filter((file) => !file.startsWith("ui/src/generated/")).sort();
}

const ESCAPES = { n: "\n", t: "\t", r: "\r", 0: "\0" };

// Reads one quoted literal from `i` (at its opening quote) and returns its end and pieces; a
// template literal's `${…}` parts end a piece and are scanned as code themselves.
function readLiteral(source, i, quote, pieces, scanCode) {
  let text = "";
  let start = i;
  for (i += 1; i < source.length; i += 1) {
    const c = source[i];
    if (c === "\\") {
      const next = source[i + 1];
      text += ESCAPES[next] ?? next;
      i += 1;
    } else if (c === quote) {
      pieces.push({ text, at: start });
      return i + 1;
    } else if (quote === "`" && c === "$" && source[i + 1] === "{") {
      pieces.push({ text, at: start });
      i = scanCode(i + 2, "}");
      text = "";
      start = i;
      i -= 1;
    } else if (c === "\n" && quote !== "`") {
      break;
    } else {
      text += c;
    }
  }
  pieces.push({ text, at: start });
  return i;
}

function rawStringEnd(source, i) {
  const open = source.indexOf("(", i);
  const close = `)${source.slice(i + 2, open)}"`;
  const end = source.indexOf(close, open);
  return { text: source.slice(open + 1, end), end: end + close.length };
}

function codePieces(source, { lineComments = true } = {}) {
  const pieces = [];
  const after = (found, length) => (found < 0 ? source.length : found + length);
  const scanCode = (i, until) => {
    let depth = 0;
    while (i < source.length) {
      const c = source[i];
      if (until && c === "{") depth += 1;
      if (until && c === "}" && depth-- === 0) return i + 1;
      if (lineComments && c === "/" && source[i + 1] === "/") i = after(source.indexOf("\n", i), 0);
      else if (c === "/" && source[i + 1] === "*") i = after(source.indexOf("*/", i + 2), 2);
      else if (c === "R" && source[i + 1] === '"' && !/\w/.test(source[i - 1] ?? "")) {
        const raw = rawStringEnd(source, i);
        pieces.push({ text: raw.text, at: i });
        i = raw.end;
      } else if (c === '"' || c === "`" || (c === "'" && !/\w/.test(source[i - 1] ?? ""))) {
        i = readLiteral(source, i, c, pieces, scanCode);
      } else i += 1;
    }
    return i;
  };
  scanCode(0);
  return pieces;
}

const ENTITIES = { amp: "&", lt: "<", gt: ">", quot: '"', "#39": "'" };

function htmlPieces(source) {
  const pieces = [];
  const text = source.replace(/<!--[\s\S]*?-->/g, (comment) => " ".repeat(comment.length));
  for (const tag of text.matchAll(/<[^>]*>/g)) {
    for (const attribute of tag[0].matchAll(/\s[\w-]+="([^"]*)"/g)) pieces.push({ text: attribute[1], at: tag.index + attribute.index });
  }
  for (const node of text.matchAll(/>([^<]+)</g)) pieces.push({ text: node[1].trim(), at: node.index + 1 });
  return pieces.map((piece) => ({ ...piece, text: piece.text.replace(/&(\w+|#39);/g, (all, name) => ENTITIES[name] ?? all) }));
}

// The Chinese pieces of one file: [{text, line, log}], in the order they appear.
export function chineseLiterals(file, root = checkout) {
  const source = fs.readFileSync(path.join(root, file), "utf8");
  const pieces = file.endsWith(".html") ? htmlPieces(source) : codePieces(source, { lineComments: !file.endsWith(".css") });
  const lines = source.split("\n");
  return pieces
    .filter((piece) => CHINESE.test(piece.text))
    .sort((a, b) => a.at - b.at)
    .map((piece) => {
      const line = source.slice(0, piece.at).split("\n").length;
      return { text: piece.text, line, log: LOG_LINE.test(lines[line - 1]) };
    });
}
