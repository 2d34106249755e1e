import { defineConfig } from "vitest/config";
import { panelTexts } from "./texts-plugin.ts";

// Two suites: logic and markup under happy-dom, and the built page in headless Chromium.
export default defineConfig({
  plugins: [panelTexts()],
  test: {
    projects: [
      {
        extends: true,
        test: {
          name: "unit",
          include: ["tests/unit/**/*.test.ts"],
          environment: "happy-dom",
        },
      },
      {
        extends: true,
        test: {
          name: "browser",
          include: ["tests/browser/**/*.test.ts"],
          environment: "node",
          testTimeout: 60_000,
          hookTimeout: 120_000,
        },
      },
    ],
  },
});
