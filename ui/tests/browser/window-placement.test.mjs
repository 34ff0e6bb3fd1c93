import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { launchChromium, openDemo, serveDemo } from "./support.mjs";

let server;
let browser;

before(async () => {
  server = await serveDemo();
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

function assertNear(actual, expected, tolerance, what) {
  assert.ok(
    Math.abs(actual - expected) <= tolerance,
    `${what}: ${actual} instead of ${expected} (±${tolerance})`,
  );
}

test("puts the pet into the bottom-right corner of the demo desktop at start-up", async () => {
  const { page } = await openDemo(browser, server.url);
  // The demo's settings file is empty, so the start-up restore stores the default place.
  await page.waitForFunction(
    () => window.mipoDemoHost.files.get("zindra-mipo.json")?.windowPosition !== undefined,
  );
  const seen = await page.evaluate(() => {
    const host = window.mipoDemoHost;
    const frame = document.querySelector("iframe[name=pet-window]").getBoundingClientRect();
    return {
      desktop: { width: window.innerWidth, height: window.innerHeight },
      window: { ...host.window.position, ...host.window.size, visible: host.window.visible },
      stored: host.files.get("zindra-mipo.json").windowPosition,
      frame: { x: frame.x, y: frame.y },
    };
  });

  // At the default scale s the hit box ends 8 + 116 s right of the window's left edge and
  // 8 + 162 s below its top; the default place makes both touch the desktop's edges.
  const s = 1.05;
  const x = seen.desktop.width - (8 + 116 * s);
  const y = seen.desktop.height - (8 + 162 * s);
  // The simulated host keeps the window on whole pixels.
  assertNear(seen.window.x, x, 0.5, "window x");
  assertNear(seen.window.y, y, 0.5, "window y");
  assert.deepEqual([seen.window.width, seen.window.height], [159, 226]);
  assert.equal(seen.window.visible, true);
  assertNear(seen.frame.x, seen.window.x, 0.01, "frame x");
  assertNear(seen.frame.y, seen.window.y, 0.01, "frame y");
  // What is stored is the pet origin: the window position plus the pet's offset in the window.
  assertNear(seen.stored.x, x + 8 + 59 * (s - 1), 1e-9, "stored x");
  assertNear(seen.stored.y, y + 8 + 78 * (s - 1), 1e-9, "stored y");
  await page.close();
});
