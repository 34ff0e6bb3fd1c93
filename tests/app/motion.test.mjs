// The pet under the user's hand, on the real program: clicks that pass through the empty parts
// of its window, and carrying and throwing it with the mouse, driven with xdotool.
import { test, afterEach } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import {
  geometry,
  pixel,
  readSettings,
  settingsFile,
  startPet,
  until,
  windowsNamed,
  x,
} from "./x11.mjs";

// Each test's pets, windows and monitors go when it ends, so none lies in the next one's way.
const cleanup = [];
afterEach(() => cleanup.splice(0).forEach((stop) => stop()));

async function pet(env = {}, options) {
  const started = await startPet(env, options);
  cleanup.push(() => started.child.kill("SIGKILL"));
  return started;
}

// Where things are in a pet window of the default scale, in logical pixels: the pet box is
// scaled by 1.05 about its face, which sits at (59, 78) in the box, and the box starts at the
// window's 8 px padding.
const SCALE = 1.05;
const FACE = { x: 8 + 59 * SCALE, y: 8 + 78 * SCALE };
const SHADOW = { x: FACE.x, y: FACE.y + 82 * SCALE };
const CORNER = { x: 3, y: 3 };
// The stored position is the pet origin, the pet box's top-left corner as the scale about the
// face leaves it; the hit box spans the body in the window.
const ORIGIN = { x: 8 + 59 * (SCALE - 1), y: 8 + 78 * (SCALE - 1) };
const HIT = {
  left: 8 + 2 * SCALE,
  right: 8 + 116 * SCALE,
  top: 8 + 26 * SCALE,
  bottom: 8 + 162 * SCALE,
};

// How long a click that must not reach the window below is given to turn up there anyway, and
// how long a carried pet is held still before it is let go: several 50 ms polls and frames.
const SETTLE_MS = 400;

// A plain X window under the pet that records every button press it receives.
async function clickRecorder(name, box) {
  const child = spawn(
    "xev",
    [
      "-name",
      name,
      "-geometry",
      `${box.width}x${box.height}+${box.x}+${box.y}`,
      "-event",
      "button",
    ],
    { stdio: ["ignore", "pipe", "ignore"] },
  );
  cleanup.push(() => child.kill());
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  await until(() => windowsNamed(name)[0], `the window ${name}`);
  return { presses: () => output.match(/ButtonPress event/g)?.length ?? 0 };
}

// The pet window and the frame the window manager puts it in: whichever of them X finds under
// the pointer means that the pet window takes pointer events there.
function petWindows(id) {
  const parent = Number(
    x("xwininfo", "-id", String(id), "-tree").match(/Parent window id: (0x[0-9a-f]+)/)[1],
  );
  const root = Number(x("xwininfo", "-root").match(/Window id: (0x[0-9a-f]+)/)[1]);
  return new Set(parent === root ? [id] : [id, parent]);
}

// The top-level window that X finds under the pointer; a window that ignores pointer events
// (an empty input shape) is never found.
function windowUnderPointer() {
  return Number(x("xdotool", "getmouselocation", "--shell").match(/WINDOW=(\d+)/)[1]);
}

// Moves the pointer to `point` and waits until the pet window takes pointer events there, or
// lets them through when `taking` is false: the click-through polls the pointer.
async function hover(id, point, taking) {
  x("xdotool", "mousemove", String(Math.round(point[0])), String(Math.round(point[1])));
  const pet = petWindows(id);
  await until(
    () => pet.has(windowUnderPointer()) === taking,
    `the pet window to ${taking ? "take" : "let through"} events at ${point}`,
  );
}

async function clickAt(id, point, taking) {
  await hover(id, point, taking);
  x("xdotool", "click", "1");
}

for (const factor of [1, 2]) {
  test(`at scale factor ${factor}, clicks on the empty parts of the window reach the window below`, async () => {
    const env = factor === 1 ? {} : { GDK_SCALE: String(factor) };
    const { id } = await pet(env);
    const box = geometry(id);
    // The recorder lies under the whole pet window and beside it, where a panel opens; the pet
    // stays above every other window.
    const recorder = await clickRecorder(`recorder-${factor}`, {
      x: box.x - 300 * factor,
      y: box.y - 40,
      width: box.width + 300 * factor,
      height: box.height + 40,
    });
    const at = (point, of = box) => [of.x + point.x * factor, of.y + point.y * factor];
    const passed = (count, what) => until(() => recorder.presses() === count, what);

    await clickAt(id, at(CORNER), false);
    await passed(1, "the corner click to reach the window below");

    // The shadow is drawn and takes pointer events, but is marked to let clicks through.
    const [shade] = pixel(...at(SHADOW).map(Math.round));
    const [blank] = pixel(...at(CORNER).map(Math.round));
    assert.ok(shade < blank - 10, `no shadow drawn where the test clicks: ${shade} vs ${blank}`);
    await clickAt(id, at(SHADOW), false);
    await passed(2, "the shadow click to reach the window below");

    // After the window took events over the body, the empty corner lets clicks through again.
    await hover(id, at(FACE), true);
    await clickAt(id, at(CORNER), false);
    await passed(3, "the second corner click to reach the window below");

    // The body takes its own clicks. This tap opens the panel.
    await clickAt(id, at(FACE), true);
    await sleep(SETTLE_MS);
    assert.equal(recorder.presses(), 3, "a click on the body reached the window below");

    // With the panel open the whole window takes events: a click on its empty corner lands on
    // the dismiss layer, which closes the panel, and not on the window below.
    const opened = await until(() => {
      const g = geometry(id);
      return g.width > box.width && g;
    }, "the panel to open");
    await clickAt(id, at(CORNER, opened), true);
    await until(() => geometry(id).width === box.width, "the panel to close");
    assert.equal(recorder.presses(), 3, "a click beside the open panel reached the window below");
  });
}

// A pet whose window starts with its top-left corner at `place`.
async function petAt(place) {
  const dataHome = mkdtempSync(path.join(tmpdir(), "mipo-data-"));
  mkdirSync(path.dirname(settingsFile(dataHome)), { recursive: true });
  const windowPosition = { x: place.x + ORIGIN.x, y: place.y + ORIGIN.y };
  writeFileSync(settingsFile(dataHome), JSON.stringify({ windowPosition }));
  const started = await pet({ XDG_DATA_HOME: dataHome });
  await until(() => {
    const g = geometry(started.id);
    return g.x === place.x && g.y === place.y;
  }, "the pet at its place");
  return started;
}

function screenSize() {
  const [width, height] = x("xdpyinfo")
    .match(/dimensions:\s+(\d+)x(\d+)/)
    .slice(1)
    .map(Number);
  return { width, height };
}

// Presses the primary button on the pet's face, picks the pet up with one step, and then moves
// the pointer by `step` every `stepMs` for `steps` steps, in one xdotool run so that the steps
// keep their pace. The pause after the pick-up lets the carry start, which takes the grabbed
// spot from where the pointer is then; the window then follows the later steps exactly.
// Without `hold` the release follows the last step at once, which throws the pet while it
// moves; with `hold` the button stays down until the window has caught up with the pointer (a
// carry eases toward it frame by frame) and a little longer, so that the release sets it down.
async function drag(id, { steps, step, stepMs, hold = false }) {
  const box = geometry(id);
  await hover(id, [box.x + FACE.x, box.y + FACE.y], true);
  const moves = [];
  for (let i = 0; i < steps; i++) {
    moves.push("mousemove_relative", "--", String(step.x), String(step.y));
    moves.push("sleep", String(stepMs / 1000));
  }
  const pickUp = ["mousemove_relative", "--", String(step.x), String(step.y), "sleep", "0.5"];
  const release = hold ? [] : ["mouseup", "1"];
  x("xdotool", "mousedown", "1", "sleep", "0.1", ...pickUp, ...moves, ...release);
  const target = { x: box.x + steps * step.x, y: box.y + steps * step.y };
  if (!hold) return { target, released: geometry(id) };
  await until(() => {
    const g = geometry(id);
    return g.x === target.x && g.y === target.y;
  }, "the carried window to catch up with the pointer");
  await sleep(SETTLE_MS);
  x("xdotool", "mouseup", "1");
  return { target, released: geometry(id) };
}

// Waits until the window has kept still for a while and answers where it rests.
async function rest(id) {
  let last = geometry(id);
  let stillSince = Date.now();
  return until(
    () => {
      const now = geometry(id);
      if (now.x !== last.x || now.y !== last.y) {
        last = now;
        stillSince = Date.now();
        return false;
      }
      return Date.now() - stillSince >= 1_000 && now;
    },
    "the pet to come to rest",
    300,
  );
}

const near = (a, b, slack = 1.5) => Math.abs(a - b) <= slack;

function storedAt(dataHome, place) {
  return until(() => {
    const p = readSettings(dataHome)?.windowPosition;
    return p && near(p.x, place.x + ORIGIN.x) && near(p.y, place.y + ORIGIN.y) && p;
  }, `the place ${place.x}, ${place.y} in the settings file`);
}

test("dragging the pet moves its window by the pointer's travel and saves the new place", async () => {
  const start = { x: 300, y: 200 };
  const { id, dataHome } = await petAt(start);
  await drag(id, { steps: 15, step: { x: 10, y: 6 }, stepMs: 30, hold: true });
  const end = await rest(id);
  assert.deepEqual([end.x, end.y], [start.x + 150, start.y + 90]);
  await storedAt(dataHome, end);
});

test("a thrown pet flies on after the release and comes to rest on the screen", async () => {
  const screen = screenSize();
  const { id, dataHome } = await petAt({ x: 40, y: 300 });
  // A long, steady swing at about 800 px/s, so that the last frames before the release all see
  // the pet moving at that speed, however slowly the frames come.
  const { released } = await drag(id, { steps: 40, step: { x: 20, y: 0 }, stepMs: 25 });
  const end = await rest(id);
  assert.ok(end.x > released.x + 20, `released at ${released.x}, came to rest at ${end.x}`);
  assert.ok(end.x + HIT.left >= 0 && end.x + HIT.right <= screen.width + 0.5, JSON.stringify(end));
  assert.ok(end.y + HIT.top >= 0 && end.y + HIT.bottom <= screen.height + 0.5, JSON.stringify(end));
  await storedAt(dataHome, end);
});

// Two monitors side by side, and a pet swung toward the shared edge and let go while it moves.
// Its hit box is 120 px wide, so its centre lies 60 px inside its right edge. The swing ends
// where the grabbed spot would put the hit box's right edge 50 px beyond the shared edge, so no
// carry step can take the centre across, and a flight step lasts at most 50 ms, so at under
// 1,160 px/s it moves less than 58 px: whether the release comes before the window has caught
// up or after, the pet stops at the shared edge, on its own monitor, and rests there. Faster
// throws cross or not depending on the frame rate, so they are left out.
test("with two monitors, the shared edge stops a throw but not a carry", async () => {
  const screen = screenSize();
  const half = screen.width / 2;
  x("xrandr", "--setmonitor", "mipo-left", `${half}/254x${screen.height}/286+0+0`, "screen");
  x("xrandr", "--setmonitor", "mipo-right", `${half}/254x${screen.height}/286+${half}+0`, "none");
  cleanup.push(() => {
    for (const name of ["mipo-left", "mipo-right"]) {
      try {
        x("xrandr", "--delmonitor", name);
      } catch {
        // already gone
      }
    }
  });

  // 20 steps of 20 px every 25 ms: about 800 px/s.
  const start = { x: Math.round(half + 50 - HIT.right - 400), y: 300 };
  const { id, dataHome } = await petAt(start);
  await drag(id, { steps: 20, step: { x: 20, y: 0 }, stepMs: 25 });
  const stopped = await rest(id);
  const hitRight = stopped.x + HIT.right;
  assert.ok(hitRight <= half + 0.5 && hitRight >= half - 35, `hit box right edge at ${hitRight}`);

  // Carried over and held there, the pet lands on the right monitor where the pointer puts it.
  const { target } = await drag(id, { steps: 25, step: { x: 20, y: 0 }, stepMs: 30, hold: true });
  // The grabbed spot stays under the pointer: the hit box lies wholly on the right monitor.
  const carried = await rest(id);
  assert.deepEqual([carried.x, carried.y], [target.x, target.y]);
  assert.ok(carried.x + HIT.left >= half, `hit box left edge at ${carried.x + HIT.left}`);
  await storedAt(dataHome, carried);
});
