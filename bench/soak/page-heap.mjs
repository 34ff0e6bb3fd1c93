// The page's own memory under the scripted user: the built demo in Debian's Chromium, its pet
// tapped, petted long, carried, thrown and right-clicked in turn, with the pointer taken away
// and a click elsewhere between them. Each minute, after a forced garbage collection, it prints
// the JavaScript heap in use and the DOM counters (documents, nodes, event listeners). The soak
// of the real program shows what the engine keeps; this shows whether the page itself holds on
// to anything: any object, node or listener left behind by a gesture would add up here.
// Usage: node bench/soak/page-heap.mjs [minutes]   (after `npm run build:demo` in ui/)
import { setTimeout as sleep } from "node:timers/promises";
import { launchChromium, openDemo, serveDemo } from "../../ui/tests/browser/support.mjs";

const minutes = Number(process.argv[2] ?? 10);
if (!(minutes > 0)) {
  console.error("usage: page-heap.mjs [minutes]");
  process.exit(2);
}

const server = await serveDemo();
const browser = await launchChromium();
const { page, frame } = await openDemo(browser, server.url);
const cdp = await page.context().newCDPSession(page);
await cdp.send("HeapProfiler.enable");
// The start-up restore has placed the pet once it has stored where it stands.
await page.waitForFunction(
  () => window.mipoDemoHost.files.get("zindra-mipo.json")?.windowPosition !== undefined,
);

/** The centre of the pet's body in the desktop page's coordinates. */
async function bodyCentre() {
  const box = await (await page.$("iframe[name=pet-window]")).boundingBox();
  const body = await frame.evaluate(() => {
    const { x, y, width, height } = document.querySelector(".pet__body").getBoundingClientRect();
    return { x: x + width / 2, y: y + height / 2 };
  });
  return { x: box.x + body.x, y: box.y + body.y };
}

// The pointer rests on the body a moment first: the click-through lets events through until a
// poll sees the pointer over the pet.
async function onBody() {
  const centre = await bodyCentre();
  await page.mouse.move(centre.x - 3, centre.y);
  await page.mouse.move(centre.x, centre.y);
  await sleep(200);
  return centre;
}

/** A press on the body held `holdMs`, then a wait of `afterMs` for the pet to react. */
async function press(holdMs, afterMs) {
  await onBody();
  await page.mouse.down();
  await sleep(holdMs);
  await page.mouse.up();
  await sleep(afterMs);
}

const gestures = {
  tap: () => press(80, 600),
  "long pet": () => press(3200, 500),
  async carry() {
    const centre = await onBody();
    await page.mouse.down();
    const to = { x: centre.x + Math.random() * 300 - 150, y: centre.y + Math.random() * 200 - 100 };
    await page.mouse.move(to.x, to.y, { steps: 30 });
    await sleep(800);
    await page.mouse.up();
    await sleep(800);
  },
  async throw() {
    const centre = await onBody();
    await page.mouse.down();
    // A swing of about 55 px per display frame, let go while still moving.
    const dx = Math.random() < 0.5 ? -55 : 55;
    for (let step = 1; step <= 6; step++) {
      await page.mouse.move(centre.x + dx * step, centre.y - 8 * step);
      await sleep(16);
    }
    await page.mouse.up();
    await sleep(3000);
  },
  async "right click"() {
    const centre = await onBody();
    await page.mouse.click(centre.x, centre.y, { button: "right" });
    await sleep(500);
    await page.keyboard.press("Escape");
  },
  async elsewhere() {
    await page.mouse.move(5, 5, { steps: 5 });
    await page.mouse.click(5, 5);
    await sleep(1000);
  },
};
const order = ["tap", "carry", "long pet", "throw", "right click", "elsewhere", "tap", "elsewhere"];

async function counters() {
  await cdp.send("HeapProfiler.collectGarbage");
  const heap = await cdp.send("Runtime.getHeapUsage");
  const dom = await cdp.send("Memory.getDOMCounters");
  return { heap: heap.usedSize / 1e6, ...dom };
}

function row(minute, done, failed, { heap, documents, nodes, jsEventListeners }) {
  console.log(
    `${String(minute).padStart(5)} ${heap.toFixed(2).padStart(9)} ${String(documents).padStart(6)} ${String(nodes).padStart(6)} ${String(jsEventListeners).padStart(10)} ${String(done).padStart(9)} ${String(failed).padStart(7)}`,
  );
}

console.log(`the demo page in Chromium under the scripted user for ${minutes} min`);
console.log("  min   heap MB   docs  nodes  listeners  gestures  failed");
const rows = [await counters()];
row(0, 0, 0, rows[0]);
const start = Date.now();
let done = 0;
let failed = 0;
for (let minute = 1; minute <= minutes; minute++) {
  while (Date.now() - start < minute * 60_000) {
    try {
      await gestures[order[(done + failed) % order.length]]();
      done++;
    } catch (error) {
      failed++;
      console.error(`a gesture failed: ${error.message}`);
    }
  }
  rows.push(await counters());
  row(minute, done, failed, rows.at(-1));
}
await browser.close();
await server.close();

// The first minutes fill the engine's caches of code and styles; what comes after is the page's.
const settled = rows.slice(Math.min(2, rows.length - 1));
const first = settled[0];
const last = settled.at(-1);
const growth = (last.heap / first.heap - 1) * 100;
console.log(
  `after minute ${rows.length - settled.length}: heap ${first.heap.toFixed(2)} -> ${last.heap.toFixed(2)} MB (${growth >= 0 ? "+" : ""}${growth.toFixed(1)} %), nodes ${first.nodes} -> ${last.nodes}, listeners ${first.jsEventListeners} -> ${last.jsEventListeners}`,
);
