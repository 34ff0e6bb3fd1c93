// The idle pet as the program draws it on the virtual display, beside the same look drawn by
// the gallery in Chromium. Both stand still because the user has asked the desktop for reduced
// motion: GTK's "enable animations" setting, which the webview reports to the page as the
// reduced-motion preference, exactly as a user who turns animations off would have it.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { geometry, pixel, root, startPet, until, x } from "./x11.mjs";
import { launchChromium, openGallery, serveGallery } from "../../ui/tests/browser/support.mjs";

const cleanup = [];
after(() => cleanup.forEach((stop) => stop()));

const SCALE = 1.05;
// The pet box's top-left corner lies at the window padding; the box is drawn at the pet scale.
const PADDING = 8;
const WIDTH = Math.floor(136 * SCALE);
const HEIGHT = Math.floor(200 * SCALE);

function noAnimationsConfig() {
  const home = mkdtempSync(path.join(tmpdir(), "mipo-look-"));
  mkdirSync(path.join(home, "gtk-3.0"));
  writeFileSync(
    path.join(home, "gtk-3.0", "settings.ini"),
    "[Settings]\ngtk-enable-animations=0\n",
  );
  return home;
}

// RGB bytes of a screen rectangle as the compositor shows it.
function screenRgb(left, top) {
  return execFileSync("/usr/bin/import", [
    "-window",
    "root",
    "-crop",
    `${WIDTH}x${HEIGHT}+${left}+${top}`,
    "-depth",
    "8",
    "rgb:-",
  ]);
}

function pngToRgb(png) {
  return execFileSync("convert", ["png:-", "-depth", "8", "rgb:-"], { input: png });
}

async function galleryRgb(background) {
  execFileSync("npm", ["run", "--silent", "build:gallery"], {
    cwd: path.join(root, "ui"),
    stdio: "ignore",
  });
  const server = await serveGallery();
  const browser = await launchChromium();
  try {
    const page = await openGallery(
      browser,
      server.url,
      { cases: "near", scale: SCALE },
      { reducedMotion: true },
    );
    // The card at the page's corner, over the same desktop colour as the program.
    await page.addStyleTag({
      content: `.gallery__box { position: fixed; left: 0; top: 0; border-radius: 0; background: rgb(${background}); }`,
    });
    return pngToRgb(await page.screenshot({ clip: { x: 0, y: 0, width: WIDTH, height: HEIGHT } }));
  } finally {
    await browser.close();
    await server.close();
  }
}

// Share of pixels whose channels differ by more than `tolerance`, and the mean difference.
function difference(a, b, tolerance) {
  let far = 0;
  let total = 0;
  for (let i = 0; i < a.length; i += 3) {
    const d = Math.max(
      Math.abs(a[i] - b[i]),
      Math.abs(a[i + 1] - b[i + 1]),
      Math.abs(a[i + 2] - b[i + 2]),
    );
    total += d;
    if (d > tolerance) far++;
  }
  const pixels = a.length / 3;
  return { far: far / pixels, mean: total / pixels };
}

test("the idle pet on screen, the pointer at its face, looks as the gallery draws it", async () => {
  const started = await startPet({ XDG_CONFIG_HOME: noAnimationsConfig() });
  cleanup.push(() => started.child.kill());
  // The pet's face at the middle of the screen and the pointer on it: there the pet neither
  // leans nor turns its eyes, and it shows that the pointer is near, as the gallery's case does.
  const [width, height] = x("xdotool", "getdisplaygeometry").split(" ").map(Number);
  const face = { x: PADDING + 59 * SCALE, y: PADDING + 78 * SCALE };
  const place = { x: Math.round(width / 2 - face.x), y: Math.round(height / 2 - face.y) };
  x("xdotool", "windowmove", "--sync", String(started.id), String(place.x), String(place.y));
  const box = await until(() => {
    const g = geometry(started.id);
    return g.x === place.x && g.y === place.y && g;
  }, "the pet at its place");
  x("xdotool", "mousemove", String(Math.round(box.x + face.x)), String(Math.round(box.y + face.y)));
  const left = box.x + PADDING;
  const top = box.y + PADDING;
  // Once drawn, a pet that asked for no motion gives the same picture twice.
  const shot = await until(() => {
    const [r, g, b] = pixel(left + 62, top + 82);
    if (!(r > 200 && r > g + 40 && b > g)) return null;
    const first = screenRgb(left, top);
    const second = screenRgb(left, top);
    return first.equals(second) && first;
  }, "a still, pink pet");

  const background = pixel(box.x + 2, box.y + 2).join(", ");
  const expected = await galleryRgb(background);
  assert.equal(shot.length, expected.length);
  // Two renderers anti-alias edges a little differently (about 0.4% of the pixels, around the
  // pupils); a layer one pixel out of place, or in another colour, moves far more than that.
  const { far, mean } = difference(shot, expected, 40);
  assert.ok(far < 0.008, `${(far * 100).toFixed(2)}% of the pixels differ`);
  assert.ok(mean < 2, `mean difference ${mean.toFixed(2)}`);
});
