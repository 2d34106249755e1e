import { defineConfig } from "vite";

// One page, one script, one stylesheet with content-hashed names, and the logos
// under /brand/ (copied from public/). The shell embeds dist/ into the binary.
export default defineConfig({
  base: "/",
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
