// Writes a static copy of the pet's document: the markup the pet draws at rest with the
// embedded style sheet, and no script. Rendered once in Chromium from the demo build.
// Usage: node bench/idle/static-copy.mjs <out.html>
import { chromium } from "../../ui/node_modules/playwright-core/index.mjs";
import { createServer } from "node:http";
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";

const ui = path.resolve(import.meta.dirname, "../../ui");
const demo = path.join(ui, "dist-demo");
const server = createServer((req, res) => {
  const file = path.join(demo, new URL(req.url, "http://x").pathname.replace(/\/$/, "/index.html"));
  try {
    res.end(readFileSync(file));
  } catch {
    res.statusCode = 404;
    res.end();
  }
}).listen(0, "127.0.0.1");
await new Promise((resolve) => server.on("listening", resolve));

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
});
const page = await browser.newPage();
await page.goto(`http://127.0.0.1:${server.address().port}/`);
await page.waitForSelector(".pet");
const markup = await page.evaluate(() => document.getElementById("root").innerHTML);
await browser.close();
server.close();

const assets = path.join(ui, "dist", "assets");
const css = readdirSync(assets).filter((f) => f.endsWith(".css")).map((f) => readFileSync(path.join(assets, f), "utf8"));
writeFileSync(
  process.argv[2],
  `<!doctype html><html lang="en"><head><meta charset="UTF-8"><title>Zindra Mipo</title><style>${css.join("\n")}</style></head><body><div id="root">${markup}</div></body></html>\n`,
);
