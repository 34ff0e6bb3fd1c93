// Writes a static copy of the pet's document: the markup the pet draws at rest with the
// embedded style sheet, and no script. Rendered once in Chromium from the demo build.
// Usage: node bench/idle/static-copy.mjs <out.html>
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { launchChromium, openDemo, serveDemo } from "../../ui/tests/browser/support.mjs";

const ui = path.resolve(import.meta.dirname, "../../ui");
const demo = await serveDemo();
const browser = await launchChromium();
const { frame } = await openDemo(browser, demo.url);
const markup = await frame.evaluate(() => document.getElementById("root").innerHTML);
await browser.close();
await demo.close();

const assets = path.join(ui, "dist", "assets");
const css = readdirSync(assets)
  .filter((file) => file.endsWith(".css"))
  .map((file) => readFileSync(path.join(assets, file), "utf8"));
writeFileSync(
  process.argv[2],
  `<!doctype html><html lang="en"><head><meta charset="UTF-8"><title>Zindra Mipo</title><style>${css.join("\n")}</style></head><body><div id="root">${markup}</div></body></html>\n`,
);
