// Main-thread work per second in Debian's Chromium, from the DevTools protocol's performance
// metrics: the naive page (the still copy of the pet moved by one plain CSS animation), the
// still copy itself, and the demo desktop with the pet at rest, side by side. Chromium keeps its
// compositor ticking for any composited animation whatever its timing, so this tells what the
// pet's loops cost there beside the naive one.
// Usage: node bench/idle/chromium.mjs <naive.html> <still.html> [seconds]   (after `npm run
// build:demo` in ui/; the pages come from bench/idle/static-copy.mjs)
import { pathToFileURL } from "node:url";
import { setTimeout as sleep } from "node:timers/promises";
import { launchChromium, openDemo, serveDemo } from "../../ui/tests/browser/support.mjs";

const [naivePage, stillPage, secondsText] = process.argv.slice(2);
const seconds = Number(secondsText ?? 20);
if (!stillPage || !(seconds > 0)) {
  console.error("usage: chromium.mjs <naive.html> <still.html> [seconds]");
  process.exit(2);
}
const settle = 5;
// Durations in seconds of main-thread time, summed since the page opened.
const METRICS = ["TaskDuration", "ScriptDuration", "LayoutDuration", "RecalcStyleDuration"];

// Milliseconds of each metric per second of wall time, over `seconds` after `settle`.
async function workPerSecond(page) {
  const session = await page.context().newCDPSession(page);
  await session.send("Performance.enable");
  const read = async () => {
    const { metrics } = await session.send("Performance.getMetrics");
    return Object.fromEntries(metrics.map(({ name, value }) => [name, value]));
  };
  await sleep(settle * 1000);
  const before = await read();
  const start = performance.now();
  await sleep(seconds * 1000);
  const after = await read();
  const wall = (performance.now() - start) / 1000;
  return Object.fromEntries(
    METRICS.map((name) => [name, ((after[name] - before[name]) * 1000) / wall]),
  );
}

async function filePage(browser, file) {
  const page = await browser.newPage({
    viewport: { width: 159, height: 226 },
    deviceScaleFactor: 1,
  });
  await page.goto(pathToFileURL(file).href);
  return page;
}

const server = await serveDemo();
const browser = await launchChromium();
try {
  // One page at a time, so each has the renderer's attention to itself.
  const columns = [];
  for (const [label, open] of [
    ["naive page", () => filePage(browser, naivePage)],
    ["still copy", () => filePage(browser, stillPage)],
    ["demo, pet at rest", async () => (await openDemo(browser, server.url)).page],
  ]) {
    const page = await open();
    columns.push([label, await workPerSecond(page)]);
    await page.close();
  }
  console.log(`Chromium main thread over ${seconds} s after ${settle} s to settle, ms per second:`);
  const cell = (text) => String(text).padStart(18);
  console.log(
    `${"".padEnd(20)}${columns.map(([label]) => cell(label)).join("")}${cell("demo / naive")}`,
  );
  const [naive, , demo] = columns.map(([, figures]) => figures);
  for (const name of METRICS) {
    const ratio = naive[name] > 0 ? (demo[name] / naive[name]).toFixed(2) : "n/a";
    console.log(
      `${name.padEnd(20)}${columns.map(([, figures]) => cell(figures[name].toFixed(2))).join("")}${cell(ratio)}`,
    );
  }
} finally {
  await browser.close();
  await server.close();
}
