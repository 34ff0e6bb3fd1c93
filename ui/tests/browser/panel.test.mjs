// The panel and the context menu in Chromium, on the demo desktop: a tap opens the card beside
// the pet in a window grown around a pet that stays where it is, a second tap closes it, the card
// goes to the left near the right edge, the keyboard reaches its buttons and Escape closes it,
// a press outside it or a lost focus closes it, and a right click pops the native menu up. The
// look gallery's panel cards show the appearing animation, or none under reduced motion.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { launchChromium, openDemo, openGallery, serveDemo, serveGallery } from "./support.mjs";

let demo;
let gallery;
let browser;

before(async () => {
  demo = await serveDemo();
  gallery = await serveGallery();
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await demo?.close();
  await gallery?.close();
});

// The window layout at the default scale 1.05: the pet box is 142.8 × 210.
const CLOSED = { width: 159, height: 226 };
const OPEN = { width: 339, height: 218 };
const PET_ORIGIN = { x: 10.95, y: 11.9 };

/**
 * Opens the demo with the pet standing still (reduced motion) once the start-up restore has
 * placed it; `at` moves the window there first (logical = physical pixels here).
 */
async function openPet(at) {
  const { page, frame } = await openDemo(browser, demo.url, { reducedMotion: true });
  await page.waitForFunction(
    () => window.mipoDemoHost.files.get("zindra-mipo.json")?.windowPosition !== undefined,
  );
  if (at) await page.evaluate((position) => window.mipoDemoHost.moveWindow(position), at);
  return { page, frame };
}

function hostWindow(page) {
  return page.evaluate(() => {
    const { position, size } = window.mipoDemoHost.window;
    return { ...position, ...size };
  });
}

/** A box of an element in the frame, in the desktop page's coordinates. */
async function boxOf(page, frame, selector) {
  const framed = await (await page.$("iframe[name=pet-window]")).boundingBox();
  const box = await frame.evaluate((s) => {
    const { x, y, width, height } = document.querySelector(s).getBoundingClientRect();
    return { x, y, width, height };
  }, selector);
  return { ...box, x: framed.x + box.x, y: framed.y + box.y };
}

/** Puts the pointer on the body and waits until the window takes pointer events there. */
async function hoverBody(page, frame) {
  const body = await boxOf(page, frame, ".pet__body");
  const centre = { x: body.x + body.width / 2, y: body.y + body.height / 2 };
  await page.mouse.move(centre.x - 3, centre.y);
  await page.mouse.move(centre.x, centre.y);
  await page.waitForFunction(() => !window.mipoDemoHost.window.ignoreCursorEvents);
  return centre;
}

async function tap(page, frame) {
  await hoverBody(page, frame);
  await page.mouse.down();
  await page.mouse.up();
}

function panelShown(frame, shown) {
  return frame.waitForFunction(
    (expected) => (document.querySelector(".pet-panel-shell") !== null) === expected,
    shown,
  );
}

/** Waits until the window has this size. */
function windowSized(page, { width, height }) {
  return page.waitForFunction(
    ([w, h]) => {
      const { size } = window.mipoDemoHost.window;
      return size.width === w && size.height === h;
    },
    [width, height],
  );
}

function assertNear(actual, expected, tolerance, what) {
  assert.ok(
    Math.abs(actual - expected) <= tolerance,
    `${what}: ${actual} instead of ${expected} (±${tolerance})`,
  );
}

function assertSameBox(actual, expected, what) {
  for (const key of ["x", "y", "width", "height"]) {
    assertNear(actual[key], expected[key], 1, `${what} ${key}`);
  }
}

/** The colour of one pixel of the page, as [r, g, b]. */
async function pixelAt(page, x, y) {
  const shot = await page.screenshot({
    clip: { x: Math.round(x), y: Math.round(y), width: 1, height: 1 },
  });
  return page.evaluate(async (base64) => {
    const bitmap = await createImageBitmap(
      await (await fetch(`data:image/png;base64,${base64}`)).blob(),
    );
    const canvas = new OffscreenCanvas(1, 1);
    const context = canvas.getContext("2d");
    context.drawImage(bitmap, 0, 0);
    return [...context.getImageData(0, 0, 1, 1).data.slice(0, 3)];
  }, shot.toString("base64"));
}

test("a tap opens the card beside a pet that stays put, and a second tap closes it", async () => {
  const { page, frame } = await openPet({ x: 400, y: 200 });
  await windowSized(page, CLOSED);
  const body = await boxOf(page, frame, ".pet__body");

  await tap(page, frame);
  await panelShown(frame, true);
  await windowSized(page, OPEN);
  assert.deepEqual(await hostWindow(page), { x: 400, y: 200, ...OPEN });
  assertSameBox(await boxOf(page, frame, ".pet__body"), body, "the body");
  // Right of the pet box (8 + 142.8 + 12) and level with the pet origin plus 8.
  const card = await boxOf(page, frame, ".pet-panel-shell");
  assertSameBox(
    card,
    { x: 400 + 162.8, y: 200 + PET_ORIGIN.y + 8, width: 168, height: 96 },
    "the card",
  );
  assert.ok(await frame.$(".pet-panel-shell--right"));
  // Painted: the white card, and the pink "Open Mipo" button in its lower half.
  assert.deepEqual(await pixelAt(page, card.x + 20, card.y + 40), [255, 255, 255]);
  const button = await boxOf(page, frame, ".pet-panel__open-mipo");
  const [r, g, b] = await pixelAt(page, button.x + 6, button.y + button.height / 2);
  assert.ok(r > 240 && g < 130 && b > 120, `the button is pink: ${[r, g, b]}`);

  await tap(page, frame);
  await panelShown(frame, false);
  await windowSized(page, CLOSED);
  assert.deepEqual(await hostWindow(page), { x: 400, y: 200, ...CLOSED });
  assertSameBox(await boxOf(page, frame, ".pet__body"), body, "the body");
  await page.close();
});

test("near the desktop's right edge the card opens on the left of the pet", async () => {
  // 1280 wide: 1280 - (1080 + 10.95 + 142.8) leaves 46 px right of the pet box.
  const { page, frame } = await openPet({ x: 1080, y: 200 });
  const body = await boxOf(page, frame, ".pet__body");
  await tap(page, frame);
  await panelShown(frame, true);
  await windowSized(page, OPEN);
  assert.ok(await frame.$(".pet-panel-shell--left"));
  assert.deepEqual(await hostWindow(page), { x: 1080 - 180, y: 200, ...OPEN });
  assertSameBox(await boxOf(page, frame, ".pet__body"), body, "the body");
  const card = await boxOf(page, frame, ".pet-panel-shell");
  assertNear(card.x, 1080 - 180 + 8, 1, "the card's left edge");
  await page.close();
});

test("the keyboard reaches the card's named buttons, and Escape closes it", async () => {
  const { page, frame } = await openPet({ x: 400, y: 200 });
  await tap(page, frame);
  await panelShown(frame, true);
  assert.equal(await frame.getByRole("complementary", { name: "Mipo menu" }).count(), 1);
  assert.equal(await frame.getByRole("button", { name: "Sign in" }).count(), 1);
  assert.equal(await frame.getByRole("button", { name: "Open Mipo" }).count(), 1);

  const focused = () =>
    frame.evaluate(() => {
      const element = document.activeElement;
      return element?.getAttribute("aria-label") ?? element?.textContent ?? null;
    });
  await page.keyboard.press("Tab");
  assert.equal(await focused(), "Sign in");
  await page.keyboard.press("Tab");
  assert.equal(await focused(), "Open Mipo");

  await page.keyboard.press("Escape");
  await panelShown(frame, false);
  await windowSized(page, CLOSED);
  await page.close();
});

test("a press beside the card, or the window's focus lost, closes it", async () => {
  const { page, frame } = await openPet({ x: 400, y: 200 });
  await tap(page, frame);
  await panelShown(frame, true);
  await windowSized(page, OPEN);
  // Below the card, where only the dismiss layer lies.
  const card = await boxOf(page, frame, ".pet-panel-shell");
  await page.mouse.move(card.x + 84, card.y + card.height + 4);
  await page.waitForFunction(() => !window.mipoDemoHost.window.ignoreCursorEvents);
  const hit = await frame.evaluate(
    ([x, y]) => document.elementFromPoint(x, y)?.className,
    [card.x + 84 - 400, card.y + card.height + 4 - 200],
  );
  assert.equal(hit, "mipo__dismiss");
  await page.mouse.down();
  await page.mouse.up();
  await panelShown(frame, false);
  await windowSized(page, CLOSED);

  await page.waitForTimeout(1100);
  await tap(page, frame);
  await panelShown(frame, true);
  await page.evaluate(() => window.mipoDemoHost.setFocused(true));
  await page.waitForTimeout(100);
  assert.ok(await frame.$(".pet-panel-shell"), "focus gained keeps the card");
  await page.evaluate(() => window.mipoDemoHost.setFocused(false));
  await panelShown(frame, false);
  await page.close();
});

test("a right click on the pet pops up Hide Window and Quit", async () => {
  const { page, frame } = await openPet({ x: 400, y: 200 });
  await hoverBody(page, frame);
  const prevented = frame.evaluate(
    () =>
      new Promise((resolve) =>
        document.addEventListener("contextmenu", (event) => resolve(event.defaultPrevented), {
          once: true,
        }),
      ),
  );
  await page.mouse.click(...Object.values(await hoverBody(page, frame)), { button: "right" });
  assert.equal(await prevented, true);
  await page.waitForFunction(() => window.mipoDemoHost.poppedMenus.length === 1);
  assert.deepEqual(await page.evaluate(() => window.mipoDemoHost.poppedMenus[0]), [
    { id: "hide", text: "Hide Window" },
    { id: "quit", text: "Quit" },
  ]);
  await page.close();
});

test("the card appears with its animation, and at once under reduced motion", async () => {
  const shell = '[data-case="panel-appearing"] .pet-panel-shell';
  const moving = await openGallery(browser, gallery.url, { hold: 1000, cases: "panel-appearing" });
  const early = await moving.$eval(shell, (element) => ({
    opacity: Number(getComputedStyle(element).opacity),
    animations: element.getAnimations().map((a) => a.animationName),
  }));
  assert.deepEqual(early.animations, ["pet-panel-in"]);
  assert.ok(early.opacity > 0 && early.opacity < 1, `opacity ${early.opacity} at 60 ms`);
  await moving.close();

  const still = await openGallery(
    browser,
    gallery.url,
    { hold: 1000, cases: "panel-appearing" },
    { reducedMotion: true },
  );
  const shown = await still.$eval(shell, (element) => ({
    opacity: getComputedStyle(element).opacity,
    transform: getComputedStyle(element).transform,
    animations: element.getAnimations().length,
  }));
  assert.deepEqual(shown, { opacity: "1", transform: "none", animations: 0 });
  await still.close();
});
