// Photographs every card of the look gallery, held still at one moment, and compares each with
// its committed baseline, so that a change that breaks a look is caught. Baselines are only
// ever written on purpose: UPDATE_BASELINES=1 npm run test:browser rewrites them all, and a
// missing baseline fails.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { test } from "node:test";
import { galleryForThisFile, openGallery } from "./support.mjs";

const BASELINES = fileURLToPath(new URL("./baselines/", import.meta.url));
const UPDATE = process.env.UPDATE_BASELINES === "1";
// Anti-aliasing may move a few edge pixels a little; a look that changes moves many or far.
const CHANNEL_TOLERANCE = 16;
const PIXEL_TOLERANCE = 12;

const gallery = galleryForThisFile();

// Runs in the page: decodes both images and counts the pixels that differ by more than the
// channel tolerance in any channel; -1 when the sizes differ.
async function differingPixels([actual, expected, tolerance]) {
  const decode = async (base64) => {
    const blob = await (await fetch(`data:image/png;base64,${base64}`)).blob();
    const bitmap = await createImageBitmap(blob);
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext("2d");
    context.drawImage(bitmap, 0, 0);
    return context.getImageData(0, 0, bitmap.width, bitmap.height);
  };
  const [a, b] = await Promise.all([decode(actual), decode(expected)]);
  if (a.width !== b.width || a.height !== b.height) return -1;
  let count = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    for (let c = 0; c < 4; c++) {
      if (Math.abs(a.data[i + c] - b.data[i + c]) > tolerance) {
        count++;
        break;
      }
    }
  }
  return count;
}

test("every mood, reaction and form looks as its baseline", async (t) => {
  const page = await openGallery(gallery.browser, gallery.server.url, { hold: 1000 });
  const ids = await page.$$eval(".gallery__card", (cards) => cards.map((c) => c.dataset.case));
  assert.ok(ids.length > 30, "the gallery shows its cases");
  mkdirSync(BASELINES, { recursive: true });
  const failures = join(tmpdir(), "zindra-mipo-looks");

  for (const id of ids) {
    await t.test(id, async () => {
      const shot = await page.locator(`[data-case="${id}"] .gallery__box`).screenshot();
      const baseline = join(BASELINES, `${id}.png`);
      if (UPDATE) {
        writeFileSync(baseline, shot);
        return;
      }
      assert.ok(existsSync(baseline), `no baseline for ${id}; run with UPDATE_BASELINES=1`);
      const expected = readFileSync(baseline);
      const count = await page.evaluate(differingPixels, [
        shot.toString("base64"),
        expected.toString("base64"),
        CHANNEL_TOLERANCE,
      ]);
      if (count < 0 || count > PIXEL_TOLERANCE) {
        mkdirSync(failures, { recursive: true });
        writeFileSync(join(failures, `${id}.png`), shot);
      }
      assert.ok(count >= 0, `${id}: the picture changed size`);
      assert.ok(
        count <= PIXEL_TOLERANCE,
        `${id}: ${count} pixels differ from the baseline; see ${join(failures, `${id}.png`)}`,
      );
    });
  }
  await page.close();
});
