// The text catalog (texts/catalog.json): its rules; the Chinese texts of the code as they were
// before the catalog, each still there byte for byte; and no Chinese text left in the code.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe, it } from "node:test";
import { catalogProblems, fillPage, readCatalog } from "../../texts/generate.mjs";
import { checkout, chineseLiterals, codeFiles } from "./chinese_literals.mjs";

const catalog = readCatalog();
const frozen = JSON.parse(fs.readFileSync(path.join(checkout, "tests/texts/frozen_chinese_texts.json"), "utf8"));

describe("the catalog", () => {
  it("keeps its rules", () => {
    assert.deepEqual(catalogProblems(catalog), []);
  });

  it("refuses a text that breaks them", () => {
    const cases = [
      [{ zh: "失败：{error}" }, /needs exactly "zh" and "en"/],
      [{ zh: "失败：{error}", en: "Failed: {reason}" }, /placeholders differ/],
      [{ zh: "失败：{error}", en: "Failed" }, /placeholders differ/],
      [{ zh: "失败", en: "失败" }, /Chinese character in the English form/],
      [{ zh: "失败", en: "Failed：" }, /Chinese character in the English form/],
      [{ zh: "失败 {", en: "Failed {" }, /a brace outside a placeholder/],
      [{ zh: "看到 <b>x</b>", en: "See x" }, /markup differs/],
      [{ zh: "失败\t", en: "Failed\t" }, /a control character/],
    ];
    for (const [forms, problem] of cases) {
      const problems = catalogProblems({ native: { failed: forms }, panel: {} });
      assert.ok(problems.some((text) => problem.test(text)), `${JSON.stringify(forms)}: ${problems}`);
    }
    assert.match(catalogProblems({ native: { "Bad-Key": { zh: "", en: "" } }, panel: {} })[0], /a key is lower case/);
  });

  it("fills the page's keys, attribute values escaped, and refuses an unknown one", () => {
    const small = { native: {}, panel: { hint: { zh: "点「连接」", en: 'Click <b>"Connect"</b>' } } };
    assert.equal(fillPage('<p title="{{hint}}">{{hint}}</p>', "zh", small), '<p title="点「连接」">点「连接」</p>');
    assert.equal(
      fillPage('<p title="{{hint}}">{{hint}}</p>', "en", small),
      '<p title="Click &lt;b>&quot;Connect&quot;&lt;/b>">Click <b>"Connect"</b></p>',
    );
    assert.throws(() => fillPage("{{nothing}}", "zh", small), /the page names "nothing"/);
  });
});

describe("today's Chinese texts", () => {
  const chineseForms = Object.values(catalog).flatMap((texts) => Object.values(texts).map((forms) => forms.zh));

  it("are each in a Chinese form of the catalog, or still in the code", () => {
    const still = new Set(codeFiles().flatMap((file) => chineseLiterals(file).map((piece) => piece.text)));
    const missing = [];
    for (const [file, texts] of Object.entries(frozen)) {
      for (const text of texts) {
        // A printf format's conversions and line end are the code's, not the text's.
        const pieces = text.split(/%s|\n/).filter((piece) => piece.trim());
        const kept = pieces.every((piece) => chineseForms.some((form) => form.includes(piece)));
        if (!kept && !still.has(text)) missing.push(`${file}: ${JSON.stringify(text)}`);
      }
    }
    assert.deepEqual(missing, []);
  });
});

describe("the code", () => {
  // Words of outside messages that the code looks for, not texts of its own.
  const outsideWords = { "ui/src/home/workbench-start.ts": ["组件"] };

  it("holds no Chinese text outside the catalog, log lines aside", () => {
    const left = codeFiles().flatMap((file) =>
      chineseLiterals(file)
        .filter((piece) => !piece.log && !outsideWords[file]?.includes(piece.text))
        .map((piece) => `${file}:${piece.line}: ${JSON.stringify(piece.text)}`),
    );
    assert.deepEqual(left, []);
  });
});
