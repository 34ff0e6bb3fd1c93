import preact from "@preact/preset-vite";
import { defineConfig } from "vitest/config";

// The host embeds dist/ as it stands and serves it from its private origin, so the build must
// give exactly one page, one script and one style sheet, referenced by absolute paths.
export default defineConfig({
  base: "/",
  plugins: [preact()],
  build: {
    outDir: "dist",
    sourcemap: false,
    modulePreload: { polyfill: false },
  },
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
