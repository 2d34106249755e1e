import { defineConfig } from "vite";
import { panelTexts } from "./texts-plugin.ts";

// One page, one script, one stylesheet with content-hashed names, and the logos
// under /brand/ (copied from public/), the page once per language. The shell embeds dist/ into
// the binary.
export default defineConfig({
  base: "/",
  plugins: [panelTexts()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    cssCodeSplit: false,
    modulePreload: false,
    rolldownOptions: {
      output: {
        codeSplitting: false,
      },
    },
  },
});
