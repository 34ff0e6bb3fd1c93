// Shared set-up of the browser tests: the built demo or look gallery served from 127.0.0.1 and
// Debian's Chromium driven headless.
import { createReadStream } from "node:fs";
import { stat } from "node:fs/promises";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before } from "node:test";
import { chromium } from "playwright-core";

const DEMO_ROOT = fileURLToPath(new URL("../../dist-demo/", import.meta.url));
const GALLERY_ROOT = fileURLToPath(new URL("../../dist-gallery/", import.meta.url));

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
};

/** Serves the built demo on a free port; resolves with its base address and a close function. */
export function serveDemo() {
  return serve(DEMO_ROOT);
}

/** Serves the built look gallery the same way. */
export function serveGallery() {
  return serve(GALLERY_ROOT);
}

async function serve(root) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? "/", "http://localhost").pathname);
    const file = normalize(join(root, path.endsWith("/") ? `${path}index.html` : path));
    const found = file.startsWith(root) && (await stat(file).catch(() => null))?.isFile();
    if (!found) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
    createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

export function launchChromium() {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
    ],
  });
}

/**
 * Opens the demo desktop and resolves once the pet window has drawn the pet. `reducedMotion`
 * asks for the system's reduced-motion preference, under which the pet stands still at rest.
 */
export async function openDemo(browser, url, { reducedMotion = false } = {}) {
  const page = await browser.newPage({
    viewport: { width: 1280, height: 720 },
    deviceScaleFactor: 1,
    reducedMotion: reducedMotion ? "reduce" : "no-preference",
  });
  await page.goto(url);
  const element = await page.waitForSelector("iframe[name=pet-window]");
  const frame = await element.contentFrame();
  await frame.waitForSelector(".pet");
  return { page, frame };
}

/**
 * Opens the look gallery with the given query (hue, hold, scale, cases, stepped) and resolves once
 * its cards are drawn and held. `reducedMotion` asks for the system's reduced-motion preference;
 * `pausedClock` gives the page a fake clock and timers, standing still once the cards are drawn
 * until the test moves them; the cards are then drawn again (the style sheet's animations keep
 * the real time).
 */
export async function openGallery(
  browser,
  url,
  query = {},
  { reducedMotion = false, deviceScaleFactor = 1, pausedClock = false } = {},
) {
  const page = await browser.newPage({
    viewport: { width: 1280, height: 900 },
    deviceScaleFactor,
    reducedMotion: reducedMotion ? "reduce" : "no-preference",
  });
  if (pausedClock) await page.clock.install({ time: 0 });
  await page.goto(`${url}?${new URLSearchParams(query)}`);
  await page.waitForSelector("body[data-ready]");
  if (pausedClock) {
    // The cards are drawn afresh on the stopped clock, so that everything they start on it starts
    // at one known moment.
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 5000);
    await page.getByRole("button", { name: "Play again" }).click();
    await page.clock.runFor(200);
  }
  return page;
}

/**
 * Serves the gallery and starts Chromium once for the tests of one file, closing both when the
 * file's tests end. The returned object holds `server` and `browser` once the tests run.
 */
export function galleryForThisFile() {
  const shared = {};
  before(async () => {
    shared.server = await serveGallery();
    shared.browser = await launchChromium();
  });
  after(async () => {
    await shared.browser?.close();
    await shared.server?.close();
  });
  return shared;
}
