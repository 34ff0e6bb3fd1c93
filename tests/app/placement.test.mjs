// Where the pet appears and what it remembers, on the real program: the settings file it writes,
// the window as the X server places it, and the pixels the compositor shows.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { geometry, pixel, readSettings, settingsFile, startPet, until, x } from "./x11.mjs";

const cleanup = [];
after(() => cleanup.forEach((stop) => stop()));

// The pet scale a pet without a stored size has, and where its hit box lies in its window: the
// box is scaled about the face, so its right and bottom edges sit at 8 + 116 s and 8 + 162 s.
const SCALE = 1.05;
const PET_LEFT = 8 + 59 * (SCALE - 1);
const PET_TOP = 8 + 78 * (SCALE - 1);
const HIT_RIGHT = 8 + 116 * SCALE;
const HIT_BOTTOM = 8 + 162 * SCALE;

function screenSize() {
  const [width, height] = x("xdpyinfo")
    .match(/dimensions:\s+(\d+)x(\d+)/)
    .slice(1)
    .map(Number);
  return { width, height };
}

function dataHomeWith(settings) {
  const dataHome = mkdtempSync(path.join(tmpdir(), "mipo-data-"));
  mkdirSync(path.dirname(settingsFile(dataHome)), { recursive: true });
  writeFileSync(settingsFile(dataHome), settings);
  return dataHome;
}

async function pet(env = {}, options) {
  const started = await startPet(env, options);
  cleanup.push(() => started.child.kill("SIGKILL"));
  return started;
}

async function stop(started) {
  started.child.kill();
  await started.exited;
}

const near = (a, b) => Math.abs(a - b) <= 1;

test("a first start puts the pet's hit box in the bottom-right corner of the screen", async () => {
  const { id, dataHome } = await pet();
  const screen = screenSize();
  const box = geometry(id);
  assert.ok(near(box.x + HIT_RIGHT, screen.width), `right edge at ${box.x + HIT_RIGHT}`);
  assert.ok(near(box.y + HIT_BOTTOM, screen.height), `bottom edge at ${box.y + HIT_BOTTOM}`);
  const stored = readSettings(dataHome).windowPosition;
  assert.ok(
    near(stored.x, box.x + PET_LEFT) && near(stored.y, box.y + PET_TOP),
    JSON.stringify(stored),
  );
});

test("a moved pet is saved and comes back there at the next start", async () => {
  const first = await pet();
  x("xdotool", "windowmove", "--sync", String(first.id), "300", "200");
  const stored = await until(() => {
    const p = readSettings(first.dataHome)?.windowPosition;
    return p && near(p.x, 300 + PET_LEFT) && near(p.y, 200 + PET_TOP) && p;
  }, "the moved position to be saved");
  await stop(first);

  const second = await pet({ XDG_DATA_HOME: first.dataHome });
  const box = await until(() => {
    const g = geometry(second.id);
    return near(g.x, 300) && near(g.y, 200) && g;
  }, "the pet back at its saved place");
  assert.ok(box, JSON.stringify(stored));
});

test("a stored hue name colours the pet", async () => {
  const dataHome = dataHomeWith(
    JSON.stringify({ petHue: "blue", windowPosition: { x: 608, y: 308 } }),
  );
  const { id } = await pet({ XDG_DATA_HOME: dataHome });
  const blue = await until(() => {
    const box = geometry(id);
    const [r, g, b] = pixel(box.x + 8 + 62, box.y + 8 + 82);
    return b > r + 40 && b > 150 && [r, g, b];
  }, "a blue pet");
  assert.ok(blue);
});

test("a damaged settings file gives the default place and is kept aside", async () => {
  const damaged = '{"windowPosition": {"x": 100, "y": 1';
  const dataHome = dataHomeWith(damaged);
  const { id } = await pet({ XDG_DATA_HOME: dataHome });
  const screen = screenSize();
  const box = geometry(id);
  assert.ok(near(box.x + HIT_RIGHT, screen.width) && near(box.y + HIT_BOTTOM, screen.height));
  const folder = path.dirname(settingsFile(dataHome));
  const kept = readdirSync(folder).filter((name) => name.startsWith("zindra-mipo.json.damaged-"));
  assert.equal(kept.length, 1, readdirSync(folder).join(", "));
  assert.equal(readFileSync(path.join(folder, kept[0]), "utf8"), damaged);
  assert.equal(typeof readSettings(dataHome).windowPosition.x, "number");
});

test("killing the pet while it saves a storm of moves always leaves a whole file", async () => {
  const { dataHome } = await pet();
  for (let round = 0; round < 8; round++) {
    const started = await pet({ XDG_DATA_HOME: dataHome }, { placed: false });
    // Bursts of moves with pauses about as long as the save's delay, then a kill at a moment
    // that falls anywhere in the last pause: before, during or after that save.
    for (let burst = 0; burst < 3; burst++) {
      for (let step = 0; step < 5; step++) {
        const px = 100 + ((round * 37 + burst * 53 + step * 11) % 700);
        x("xdotool", "windowmove", String(started.id), String(px), String(150 + step * 20));
      }
      await sleep(200 + Math.floor(Math.random() * 120));
    }
    started.child.kill("SIGKILL");
    await started.exited;
    const text = readFileSync(settingsFile(dataHome), "utf8");
    const settings = JSON.parse(text);
    assert.equal(typeof settings.windowPosition?.x, "number", text);
  }
});

test("with two monitors the pet comes back to its monitor, or onto one that remains", async () => {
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

  // Saved on the right monitor: it comes back there, unmoved.
  const onRight = { x: half + 200, y: 300 };
  const dataHome = dataHomeWith(JSON.stringify({ windowPosition: onRight }));
  const first = await pet({ XDG_DATA_HOME: dataHome });
  // The settings file is written at start for other reasons too (the companion link keeps the
  // device's identity there), so the pet may not have placed itself yet when the file changes.
  await until(() => {
    const box = geometry(first.id);
    return near(box.x + PET_LEFT, onRight.x) && near(box.y + PET_TOP, onRight.y);
  }, "the pet back on the right monitor");
  await stop(first);

  // The right monitor goes: the pet is pulled onto the left one, its hit box against the edge.
  x("xrandr", "--delmonitor", "mipo-right");
  const second = await pet({ XDG_DATA_HOME: dataHome });
  const pulled = await until(() => {
    const g = geometry(second.id);
    return near(g.x + HIT_RIGHT, half) && g;
  }, "the pet on the left monitor");
  assert.ok(near(pulled.y + PET_TOP, onRight.y), JSON.stringify(pulled));
});
