import { readFileSync } from "node:fs";
import type { Plugin } from "vite";
import { fillPage, writePanelModule } from "../texts/generate.mjs";

// The catalog's share of the panel build (texts/catalog.json): the typed module
// src/generated/texts.ts, written before anything is compiled, and the page's "{{key}}" texts
// filled in: index.html in Chinese, index.en.html in English (the shell serves the one for its
// language as /index.html). Tests that read index.html raw get the Chinese page.
export function panelTexts(): Plugin {
  return {
    name: "roamdesk-texts",
    enforce: "pre",
    config() {
      writePanelModule();
    },
    load(id) {
      if (!id.endsWith("/index.html?raw")) return null;
      const page = fillPage(readFileSync(id.slice(0, -"?raw".length), "utf8"), "zh");
      return `export default ${JSON.stringify(page)};`;
    },
    generateBundle: {
      order: "post",
      handler(_, bundle) {
        const page = bundle["index.html"];
        if (page?.type !== "asset") return;
        const template = String(page.source);
        page.source = fillPage(template, "zh");
        this.emitFile({ type: "asset", fileName: "index.en.html", source: fillPage(template, "en") });
      },
    },
  };
}
