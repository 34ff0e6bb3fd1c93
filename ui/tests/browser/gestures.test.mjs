// Pointer gestures with real pointer events in Chromium: a press, move and release on the pet's
// body carries the simulated window, a quick release throws it, a press without moving is a tap,
// and the body keeps the pointer captured when it leaves the body during a carry.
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

/** Opens the demo once the start-up restore has placed the pet and stored where it stands. */
async function openPlacedPet() {
  const { page, frame } = await openDemo(browser, server.url);
  await page.waitForFunction(
    () => window.mipoDemoHost.files.get("zindra-mipo.json")?.windowPosition !== undefined,
  );
  // Everything the pet's body receives, so the test can tell which events reached it.
  await frame.evaluate(() => {
    window.seenByBody = [];
    window.seenClasses = new Set();
    const body = document.querySelector(".pet__body");
    for (const type of ["gotpointercapture", "lostpointercapture", "pointerup"]) {
      body.addEventListener(type, () => window.seenByBody.push(type));
    }
    const pet = document.querySelector(".pet");
    new MutationObserver(() => {
      for (const name of pet.classList) window.seenClasses.add(name);
    }).observe(pet, { attributes: true, attributeFilter: ["class"] });
  });
  return { page, frame };
}

function windowAt(page) {
  return page.evaluate(() => ({ ...window.mipoDemoHost.window.position }));
}

function storedOrigin(page) {
  return page.evaluate(() => window.mipoDemoHost.files.get("zindra-mipo.json").windowPosition);
}

/** The centre of the pet's body in the desktop page's coordinates. */
async function bodyCentre(page, frame) {
  const box = await (await page.$("iframe[name=pet-window]")).boundingBox();
  const body = await frame.evaluate(() => {
    const { x, y, width, height } = document.querySelector(".pet__body").getBoundingClientRect();
    return { x: x + width / 2, y: y + height / 2 };
  });
  return { x: box.x + body.x, y: box.y + body.y };
}

/**
 * Puts the pointer on the body and waits until the window takes pointer events there: the
 * click-through lets them through while the pointer is elsewhere and looks again every poll.
 */
async function hoverBody(page, frame) {
  const centre = await bodyCentre(page, frame);
  await page.mouse.move(centre.x - 3, centre.y);
  await page.mouse.move(centre.x, centre.y);
  await page.waitForFunction(() => !window.mipoDemoHost.window.ignoreCursorEvents);
  return centre;
}

/** Waits until the window has stood still for a few polls, and answers where it stands. */
async function untilStill(page) {
  let last = await windowAt(page);
  for (let still = 0; still < 5;) {
    await frames(page, 3);
    const now = await windowAt(page);
    still = now.x === last.x && now.y === last.y ? still + 1 : 0;
    last = now;
  }
  return last;
}

/** Waits until the window stands still and the figure is no longer stretched by motion. */
async function untilAtRest(page, frame) {
  const at = await untilStill(page);
  await frame.waitForFunction(
    () => !document.querySelector(".pet").classList.contains("pet--drag-stretch"),
  );
  return at;
}

/** Waits for the desktop page's next display frame. */
function nextFrame(page) {
  return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
}

async function frames(page, count) {
  for (let i = 0; i < count; i++) await nextFrame(page);
}

function assertNear(actual, expected, tolerance, what) {
  assert.ok(
    Math.abs(actual - expected) <= tolerance,
    `${what}: ${actual} instead of ${expected} (±${tolerance})`,
  );
}

test("a press, a move and a slow release carry the window and set it down there", async () => {
  const { page, frame } = await openPlacedPet();
  const start = await windowAt(page);
  const centre = await hoverBody(page, frame);
  await page.mouse.down();
  await page.mouse.move(centre.x - 200, centre.y - 100, { steps: 20 });
  // The window eases toward the pointer and ends with the grabbed spot under it.
  await page.waitForFunction(
    ({ x, y }) => {
      const { position } = window.mipoDemoHost.window;
      return Math.abs(position.x - x) <= 2 && Math.abs(position.y - y) <= 2;
    },
    { x: start.x - 200, y: start.y - 100 },
  );
  assert.equal(
    await frame.evaluate(() =>
      document.querySelector(".pet").classList.contains("pet--drag-stretch"),
    ),
    true,
  );
  // Held still until the window has caught up completely, the release sets the pet down.
  const put = await untilStill(page);
  await page.mouse.up();
  const rest = await untilAtRest(page, frame);
  assert.deepEqual(rest, put);
  await page.waitForFunction(({ x, y }) => {
    const stored = window.mipoDemoHost.files.get("zindra-mipo.json").windowPosition;
    // The pet origin at scale 1.05 lies 8 + 59 x 0.05 and 8 + 78 x 0.05 into the window.
    return Math.abs(stored.x - (x + 10.95)) < 0.01 && Math.abs(stored.y - (y + 11.9)) < 0.01;
  }, put);
  await page.close();
});

test("a quick release throws the pet: it flies on by itself and the position is saved", async () => {
  const { page, frame } = await openPlacedPet();
  const before = await storedOrigin(page);
  const centre = await hoverBody(page, frame);
  await page.mouse.down();
  // A swing of about 55 px per display frame, let go while still moving.
  for (let step = 1; step <= 8; step++) {
    await page.mouse.move(centre.x - 55 * step, centre.y - 8 * step);
    await nextFrame(page);
  }
  await page.mouse.up();
  const released = await windowAt(page);
  // Let go, the pointer moves away to the right; the pet flies on to the left all the same.
  await page.mouse.move(centre.x, centre.y - 300, { steps: 4 });
  await page.waitForFunction((x) => window.mipoDemoHost.window.position.x < x - 40, released.x);
  assert.equal(
    await frame.evaluate(() =>
      document.querySelector(".pet").classList.contains("pet--drag-stretch"),
    ),
    true,
  );
  const landed = await untilAtRest(page, frame);
  assert.ok(landed.x < released.x - 40, `landed at ${landed.x}, released at ${released.x}`);
  await page.waitForFunction(
    (old) => window.mipoDemoHost.files.get("zindra-mipo.json").windowPosition.x !== old.x,
    before,
  );
  const stored = await storedOrigin(page);
  assertNear(stored.x, landed.x + 10.95, 0.01, "stored x");
  await page.close();
});

test("a press and release without moving is a tap, not a carry", async () => {
  const { page, frame } = await openPlacedPet();
  await hoverBody(page, frame);
  await page.mouse.down();
  await page.mouse.up();
  // Every tap reaches the mood engine, which bops an awake pet.
  await frame.waitForFunction(() => window.seenClasses.has("pet--bop"));
  const seen = await frame.evaluate(() => [...window.seenClasses]);
  assert.ok(!seen.includes("pet--drag-stretch"), `classes seen: ${seen.join(" ")}`);
  assert.deepEqual(await frame.evaluate(() => window.seenByBody), [
    "gotpointercapture",
    "pointerup",
    "lostpointercapture",
  ]);
  await page.close();
});

test("the body keeps the pointer captured when it leaves the body during a carry", async () => {
  const { page, frame } = await openPlacedPet();
  const centre = await hoverBody(page, frame);
  await page.mouse.down();
  await frame.waitForFunction(() => window.seenByBody.includes("gotpointercapture"));
  // One jump takes the pointer far outside the window, and it is let go out there at once.
  await page.mouse.move(centre.x - 500, centre.y - 250);
  await page.mouse.up();
  // The release still reached the body, so the carry ended there.
  await frame.waitForFunction(() => window.seenByBody.includes("pointerup"));
  await frame.waitForFunction(() => window.seenByBody.includes("lostpointercapture"));
  const landed = await untilAtRest(page, frame);
  // No longer carried, the pet does not follow the pointer any more.
  await page.mouse.move(centre.x - 100, centre.y - 400, { steps: 5 });
  await frames(page, 20);
  assert.deepEqual(await windowAt(page), landed);
  await page.close();
});

// WebKit keeps memory from every list of animations asked for while transitions are cancelled
// one after another, as they are at every frame of a carry: the figure asks once the stream ends.
test("a carry does not ask for the figure's animations at every frame, and the loops are stepped again after it", async () => {
  const { page, frame } = await openPlacedPet();
  const figureLoop = () =>
    document
      .querySelector(".pet__figure")
      .getAnimations()
      .find((animation) => animation.effect.getComputedTiming().iterations === Infinity);
  await frame.waitForFunction(figureLoop, undefined, { polling: 50 });
  await frame.waitForFunction(`(${figureLoop})().playState === "paused"`);
  await frame.evaluate(() => {
    window.animationLists = 0;
    const ask = Element.prototype.getAnimations;
    Element.prototype.getAnimations = function (...args) {
      window.animationLists++;
      return ask.apply(this, args);
    };
  });
  const centre = await hoverBody(page, frame);
  await page.mouse.down();
  // A wobbling carry: the tilt changes at every frame, which restarts the tip's transition.
  for (let step = 1; step <= 60; step++) {
    await page.mouse.move(centre.x - 4 * step, centre.y + 12 * Math.sin(step / 2));
    await nextFrame(page);
  }
  const during = await frame.evaluate(() => window.animationLists);
  assert.ok(during <= 5, `the animations were asked for ${during} times during the carry`);
  await page.mouse.up();
  await untilAtRest(page, frame);
  await frame.waitForFunction(`(${figureLoop})().playState === "paused"`);
  await page.close();
});
