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
 * Opens the look gallery with the given query (hue, hold, scale, cases) and resolves once its
 * cards are drawn and held. `reducedMotion` asks for the system's reduced-motion preference.
 */
export async function openGallery(browser, url, query = {}, { reducedMotion = false } = {}) {
  const page = await browser.newPage({
    viewport: { width: 1280, height: 900 },
    deviceScaleFactor: 1,
    reducedMotion: reducedMotion ? "reduce" : "no-preference",
  });
  await page.goto(`${url}?${new URLSearchParams(query)}`);
  await page.waitForSelector("body[data-ready]");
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
