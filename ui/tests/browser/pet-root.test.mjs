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

// The renderer lays out in 1/64 px steps, so positions land within a few hundredths of a pixel.
function assertRect(actual, expected, what) {
  for (const key of Object.keys(expected)) {
    assert.ok(
      Math.abs(actual[key] - expected[key]) < 0.05,
      `${what} ${key}: ${actual[key]} instead of ${expected[key]}`,
    );
  }
}

test("draws the pet at the default scale with its visible corner at the window padding", async () => {
  // Measured at rest: with reduced motion the figure stands still instead of bobbing.
  const { page, frame } = await openDemo(browser, server.url, { reducedMotion: true });
  const seen = await frame.evaluate(() => {
    const rect = (selector) => {
      const { x, y, width, height } = document.querySelector(selector).getBoundingClientRect();
      return { x, y, width, height };
    };
    // The pet leans its face toward the middle of its screen, which moves and tilts the eyes;
    // the layout is measured with the lean taken out: no tilt, no shift, no twist, no roll.
    const still = (selector, style) => {
      const element = document.querySelector(selector);
      Object.assign(element.style, { transition: "none", ...style });
      return element;
    };
    still(".pet__tip", { transform: "none" });
    still(".pet__eyes", { transform: "none" });
    const tops = [".pet__eye--left", ".pet__eye--right"].map((eye) =>
      parseFloat(document.querySelector(eye).style.top),
    );
    const level = `${(tops[0] + tops[1]) / 2}px`;
    still(".pet__eye--left", { top: level, transform: "none" });
    still(".pet__eye--right", { top: level, transform: "none" });
    const body = rect(".pet__body");
    const hit = document.elementFromPoint(body.x + body.width / 2, body.y + body.height / 2);
    return {
      root: rect("main.mipo"),
      pet: rect(".mipo__pet"),
      body,
      leftEye: rect(".pet__eye--left"),
      rightEye: rect(".pet__eye--right"),
      shadow: rect(".pet__shadow"),
      hitClass: hit?.className,
      hitMarked: hit?.hasAttribute("data-pet-hit"),
      label: document.querySelector(".pet").getAttribute("aria-label"),
    };
  });
  const s = 1.05;
  // Pet-box points appear at 8 + s × point, whatever the scale.
  const at = (x, y, width, height) => ({
    x: 8 + s * x,
    y: 8 + s * y,
    width: s * width,
    height: s * height,
  });
  assertRect(seen.root, { x: 0, y: 0, width: 158.8, height: 226 }, "root");
  assertRect(seen.pet, at(0, 0, 136, 200), "pet box");
  assertRect(seen.body, at(4, 28, 110, 100), "body");
  assertRect(seen.leftEye, at(4 + 23, 28 + 37, 18, 18), "left eye");
  assertRect(seen.rightEye, at(4 + 69, 28 + 37, 18, 18), "right eye");
  assertRect(seen.shadow, at(24, 154, 70, 12), "shadow");
  assert.equal(seen.hitClass, "pet__body");
  assert.equal(seen.hitMarked, true);
  assert.equal(seen.label, "Zindra Mipo companion \u2014 IDLE");
  await page.close();
});

test("leaves the page transparent and lets the pointer through outside the pet", async () => {
  const { page, frame } = await openDemo(browser, server.url);
  const seen = await frame.evaluate(() => {
    const pageElements = [document.documentElement, document.body, document.getElementById("root")];
    const look = (element) => {
      const style = getComputedStyle(element);
      return `${style.backgroundColor} ${style.overflow} ${style.margin}`;
    };
    return {
      page: pageElements.map(look),
      root: getComputedStyle(document.querySelector("main.mipo")).backgroundColor,
      cornerIsPage: pageElements.includes(document.elementFromPoint(3, 3)),
      colorScheme: getComputedStyle(document.documentElement).colorScheme,
    };
  });
  assert.deepEqual(seen.page, Array(3).fill("rgba(0, 0, 0, 0) hidden 0px"));
  assert.equal(seen.root, "rgba(0, 0, 0, 0)");
  // Only the page's own elements, which carry no marker, lie under the empty margin.
  assert.equal(seen.cornerIsPage, true);
  assert.equal(seen.colorScheme, "light only");
  await page.close();
});
