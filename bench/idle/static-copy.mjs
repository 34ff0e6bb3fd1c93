// Writes two script-free copies of the pet's document: the markup the pet draws at rest with the
// embedded style sheet, once with all motion stopped (the floor of a still page) and once with
// that still copy moved by a single plain CSS animation (the naive way to make the pet breathe:
// the figure translating 6 px up and back, ease-in-out, 2.8 s, for ever). Rendered once in
// Chromium from the demo build.
// Usage: node bench/idle/static-copy.mjs <still.html> <naive.html>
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
const still =
  "<style>*, *::before, *::after { animation: none !important; transition: none !important; }</style>";
// Comes after the rule above, so with the same importance and a higher specificity it wins.
const naive = `<style>
@keyframes naive-bob { 0%, 100% { transform: translateY(0); } 50% { transform: translateY(-6px); } }
.pet .pet__figure { animation: naive-bob 2.8s ease-in-out infinite !important; }
</style>`;
const page = (extra) =>
  `<!doctype html><html lang="en"><head><meta charset="UTF-8"><title>Zindra Mipo</title><style>${css.join("\n")}</style>${extra}</head><body><div id="root">${markup}</div></body></html>\n`;
writeFileSync(process.argv[2], page(still));
writeFileSync(process.argv[3], page(still + naive));
