// Writes two script-free copies of the pet's document: the markup the pet draws at rest with the
// embedded style sheet, once with all motion stopped (the floor of a still page) and once with
// only the figure's body loop running (the least motion the look needs). Rendered once in
// Chromium from the demo build.
// Usage: node bench/idle/static-copy.mjs <static.html> <body-loop.html>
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
// Stops every animation and transition, except on the layers named.
const stillExcept = (selector) =>
  `<style>*${selector ? `:not(${selector})` : ""}, *::before, *::after { animation: none !important; transition: none !important; }</style>`;
const page = (extra) =>
  `<!doctype html><html lang="en"><head><meta charset="UTF-8"><title>Zindra Mipo</title><style>${css.join("\n")}</style>${extra}</head><body><div id="root">${markup}</div></body></html>\n`;
writeFileSync(process.argv[2], page(stillExcept("")));
writeFileSync(process.argv[3], page(stillExcept(".pet__figure")));
