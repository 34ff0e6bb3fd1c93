// The real pet against a companion service that misbehaves on purpose (hostile-service.mjs): one
// pet goes through every hostile mode for a few seconds each. In each it must keep its requests
// to the pace of its retry delay, keep answering taps, and take the next loadout as soon as the
// service turns good again; after the 100 MB and deeply nested answers its memory must be where
// it was, since it never holds such a body.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { performance } from "node:perf_hooks";
import { setTimeout as sleep } from "node:timers/promises";
import { pssMegabytes, tree } from "../../bench/lib/proc.mjs";
import {
  HOSTILE_MODES,
  goodAnswer,
  hostilePetData,
  startHostileService,
} from "./hostile-service.mjs";
import { geometry, pixel, readSettings, startPet, until, x } from "./x11.mjs";

const cleanup = [];
after(() => cleanup.forEach((stop) => stop()));

// How long each mode lasts at least; the taps may stretch it.
const MODE_MS = 4_000;
// The pet waits 400 ms between the sending of two requests, so 2.5 a second is its ceiling.
const MOST_PER_SECOND = 3;
// Modes whose answers end at once, after which the pet must keep asking; the others hold the
// one request they were given. A good service that answers at once (holding no request) is the
// plainest way to be asked again and again, so the pet's pace is checked against it too.
const ANSWERING = new Set(["good", "503", "garbage", "reset", "deep", "huge"]);
// Modes that send more than an answer can be, after which memory is compared.
const LARGE = new Set(["deep", "huge"]);
// The web engine's own memory moves by up to about 30 MB with its collections and with the
// restyle of a new hue; a body held on to, 100 MB or the arrays of a million-deep answer, is far
// more.
const MEMORY_SLACK_MB = 50;

// The window at the default scale 1.05, and with the card open beside the pet.
const CLOSED = { width: 159, height: 226 };
const OPEN = { width: 339, height: 218 };
const FACE = { x: 8 + 59 * 1.05, y: 8 + 78 * 1.05 };
const CARD = { x: 8 + 142.8 + 12, y: 8 + 78 * 0.05 + 8 };
// The click-through polls the pointer every 50 ms; a pointer that rests this long has been seen.
const SETTLE_MS = 400;
// Two taps closer than this would count as one burst and toggle the card only once.
const TAP_GAP_MS = 600;

const isWhite = ([r, g, b]) => r > 245 && g > 245 && b > 245;

function sized(id, { width, height }, attempts = 100) {
  return until(
    () => {
      const box = geometry(id);
      return box.width === width && box.height === height && box;
    },
    `the window at ${width} × ${height}`,
    attempts,
  );
}

async function tap(id) {
  const box = geometry(id);
  x("xdotool", "mousemove", String(Math.round(box.x + FACE.x)), String(Math.round(box.y + FACE.y)));
  await sleep(SETTLE_MS);
  x("xdotool", "click", "1");
}

/**
 * Taps until the window has `size`. Under a heavy load the click-through may not yet have seen
 * the pointer over the pet, and the click passes through to the desktop; a later tap is the
 * user's second try.
 */
async function tapUntilSized(id, size) {
  for (let attempt = 1; ; attempt++) {
    await tap(id);
    try {
      return await sized(id, size, 30);
    } catch (error) {
      if (attempt === 3) throw error;
    }
    await sleep(TAP_GAP_MS);
  }
}

/** A tap opens the card, which is drawn, and a second tap closes it again. */
async function answersTaps(id) {
  const open = await tapUntilSized(id, OPEN);
  await until(
    () => isWhite(pixel(open.x + CARD.x + 20, open.y + CARD.y + 40)),
    "the card to be drawn",
  );
  await sleep(TAP_GAP_MS);
  await tapUntilSized(id, CLOSED);
}

const memoryOf = (pid) => pssMegabytes(tree(pid));

/** The PSS of the pet and its web processes once three readings half a second apart agree. */
async function settledMemory(pid) {
  const readings = [memoryOf(pid)];
  for (let i = 0; i < 40; i++) {
    await sleep(500);
    readings.push(memoryOf(pid));
    const last = readings.slice(-3);
    if (last.length === 3 && Math.max(...last) - Math.min(...last) < 3) return last.at(-1);
  }
  throw new Error("the memory never settled");
}

test("a hostile service never makes the pet ask more than a few times a second, nor stops it", async (t) => {
  const { identity, dataHome } = hostilePetData();
  let version = 1;
  let hue = 100;
  const service = await startHostileService(identity, goodAnswer(hue, version));
  cleanup.push(service.stop);
  const pet = await startPet({ XDG_DATA_HOME: dataHome });
  cleanup.push(() => pet.child.kill("SIGKILL"));
  await until(() => readSettings(dataHome)?.petHue === hue, "the first loadout", 300);
  await sized(pet.id, CLOSED);

  for (const mode of ["good", ...HOSTILE_MODES]) {
    await t.test(mode, async (mt) => {
      const before = LARGE.has(mode) ? await settledMemory(pet.child.pid) : null;
      service.setMode(mode);
      const first = service.requests.length;
      const start = performance.now();
      await answersTaps(pet.id);
      const left = MODE_MS - (performance.now() - start);
      if (left > 0) await sleep(left);
      const sent = service.requests.length - first;
      const seconds = (performance.now() - start) / 1000;
      mt.diagnostic(`${sent} requests in ${seconds.toFixed(1)} s`);
      assert.ok(
        sent <= MOST_PER_SECOND * seconds,
        `${sent} requests in ${seconds.toFixed(1)} s of ${mode}`,
      );
      if (ANSWERING.has(mode)) assert.ok(sent >= 2, `the pet stopped asking: ${sent} requests`);

      hue = (hue + 37) % 360;
      version += 1;
      service.setMode("good", goodAnswer(hue, version));
      await until(() => readSettings(dataHome)?.petHue === hue, "the loadout after recovery");

      if (before !== null) {
        // The loads the pet broke off end in the network process's own time, and the web
        // process frees what they left when it collects; a body held on to never comes back.
        let now = memoryOf(pet.child.pid);
        await until(
          () => (now = memoryOf(pet.child.pid)) - before < MEMORY_SLACK_MB,
          `PSS back near ${before.toFixed(1)} MB after ${mode}`,
          200,
        );
        mt.diagnostic(`PSS ${before.toFixed(1)} MB before, ${now.toFixed(1)} MB after`);
      }
    });
  }
  pet.child.kill();
  await pet.exited;
});
