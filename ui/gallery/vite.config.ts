import preact from "@preact/preset-vite";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

// The look gallery is a page of its own for reviewing the pet's looks; it is never embedded.
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  base: "./",
  publicDir: fileURLToPath(new URL("../public", import.meta.url)),
  plugins: [preact()],
  build: {
    outDir: fileURLToPath(new URL("../dist-gallery", import.meta.url)),
    emptyOutDir: true,
    modulePreload: { polyfill: false },
  },
});
