// The panel and the context menu on the real program, driven with xdotool: a tap opens the card
// beside the pet while the window grows around a pet whose pixels stay where they were, a second
// tap closes it, near the screen's right edge the card opens on the left, a click on another
// window closes it, and the right-click menu's "Quit" ends the program while "Hide Window" hides
// it until the tray shows it again. The pet stands still (the desktop asks for no animations),
// so its pixels can be compared before and after.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { call, startBus, startTrayHost } from "./dbus.mjs";
import {
  geometry,
  openNormalWindow,
  pixel,
  settingsFile,
  startPet,
  until,
  windowOf,
  x,
} from "./x11.mjs";

const cleanup = [];
after(() => cleanup.forEach((stop) => stop()));

// The window layout at the default scale 1.05 (logical = physical pixels here).
const SCALE = 1.05;
const CLOSED = { width: 159, height: 226 };
const OPEN = { width: 339, height: 218 };
const ORIGIN = { x: 8 + 59 * (SCALE - 1), y: 8 + 78 * (SCALE - 1) };
const FACE = { x: 8 + 59 * SCALE, y: 8 + 78 * SCALE };
// The click-through polls the pointer every 50 ms; a pointer that rests this long has been seen.
const SETTLE_MS = 400;

function stillDesktop() {
  const home = mkdtempSync(path.join(tmpdir(), "mipo-panel-"));
  mkdirSync(path.join(home, "gtk-3.0"));
  writeFileSync(
    path.join(home, "gtk-3.0", "settings.ini"),
    "[Settings]\ngtk-enable-animations=0\n",
  );
  return home;
}

/** A still pet whose window starts with its top-left corner at `place`, or at its default place. */
async function pet({ place, env = {} } = {}) {
  const dataHome = mkdtempSync(path.join(tmpdir(), "mipo-data-"));
  if (place) {
    mkdirSync(path.dirname(settingsFile(dataHome)), { recursive: true });
    const windowPosition = { x: place.x + ORIGIN.x, y: place.y + ORIGIN.y };
    writeFileSync(settingsFile(dataHome), JSON.stringify({ windowPosition }));
  }
  const started = await startPet({
    XDG_DATA_HOME: dataHome,
    XDG_CONFIG_HOME: stillDesktop(),
    ...env,
  });
  cleanup.push(() => started.child.kill("SIGKILL"));
  if (place) {
    await until(() => {
      const g = geometry(started.id);
      return g.x === place.x && g.y === place.y;
    }, "the pet at its place");
  }
  return started;
}

function sized(id, { width, height }) {
  return until(() => {
    const g = geometry(id);
    return g.width === width && g.height === height && g;
  }, `the window at ${width} × ${height}`);
}

async function pointAt(px, py) {
  x("xdotool", "mousemove", String(Math.round(px)), String(Math.round(py)));
  await sleep(SETTLE_MS);
}

/** A tap on the pet's face: a press and a release without moving. */
async function tap(id) {
  const box = geometry(id);
  await pointAt(box.x + FACE.x, box.y + FACE.y);
  x("xdotool", "click", "1");
}

async function rightClick(id) {
  const box = geometry(id);
  await pointAt(box.x + FACE.x, box.y + FACE.y);
  x("xdotool", "click", "3");
}

const isPink = ([r, g, b]) => r > 200 && r > g + 40 && b > g;
const isWhite = ([r, g, b]) => r > 245 && g > 245 && b > 245;

/**
 * The extent of the pet's pink body in a screen rectangle: the first and last columns and rows
 * holding a pink pixel. Compared before and after, it shows whether the pet moved on screen.
 */
function pinkExtent({ x: left, y: top, width, height }) {
  const rgb = execFileSync("/usr/bin/import", [
    "-window",
    "root",
    "-crop",
    `${width}x${height}+${left}+${top}`,
    "-depth",
    "8",
    "rgb:-",
  ]);
  const extent = {
    left: Infinity,
    right: -Infinity,
    top: Infinity,
    bottom: -Infinity,
  };
  for (let row = 0; row < height; row++) {
    for (let column = 0; column < width; column++) {
      const i = (row * width + column) * 3;
      if (!isPink([rgb[i], rgb[i + 1], rgb[i + 2]])) continue;
      extent.left = Math.min(extent.left, column);
      extent.right = Math.max(extent.right, column);
      extent.top = Math.min(extent.top, row);
      extent.bottom = Math.max(extent.bottom, row);
    }
  }
  return extent;
}

/** The pet's extent once it stands still: the same twice in a row. */
function stillExtent(rect) {
  return until(() => {
    const first = pinkExtent(rect);
    const second = pinkExtent(rect);
    return Number.isFinite(first.left) && JSON.stringify(first) === JSON.stringify(second) && first;
  }, "a still, pink pet");
}

function assertSameExtent(actual, expected) {
  for (const key of ["left", "right", "top", "bottom"]) {
    assert.ok(
      Math.abs(actual[key] - expected[key]) <= 1,
      `the pet's ${key} edge moved: ${actual[key]} instead of ${expected[key]}`,
    );
  }
}

test("a tap opens the card beside a pet that stays put, and a second tap closes it", async () => {
  const { id } = await pet({ place: { x: 400, y: 300 } });
  const closed = await sized(id, CLOSED);
  const before = await stillExtent(closed);

  await tap(id);
  const grown = await sized(id, OPEN);
  assert.deepEqual([grown.x, grown.y], [400, 300]);
  // The card: right of the pet box (8 + 142.8 + 12) and level with the pet origin plus 8.
  const card = { x: 400 + 162.8, y: 300 + ORIGIN.y + 8 };
  await until(() => isWhite(pixel(card.x + 20, card.y + 40)), "the white card");
  assert.ok(isPink(pixel(card.x + 84, card.y + 70)), "the pink Open Mipo button");
  assert.ok(!isWhite(pixel(card.x - 6, card.y + 40)), "nothing white left of the card");
  assertSameExtent(await stillExtent(closed), before);

  await sleep(600);
  await tap(id);
  const shrunk = await sized(id, CLOSED);
  assert.deepEqual([shrunk.x, shrunk.y], [400, 300]);
  assertSameExtent(await stillExtent(closed), before);
});

test("near the screen's right edge the card opens on the pet's left", async () => {
  // 1280 - (1101 + 10.95 + 142.8) leaves 25 px right of the pet box. The window stays wholly on
  // the screen when it grows, since the window manager pulls a window that grows past the
  // screen's edge back onto it.
  const { id } = await pet({ place: { x: 1101, y: 300 } });
  const closed = await sized(id, CLOSED);
  const before = await stillExtent(closed);
  await tap(id);
  const grown = await sized(id, OPEN);
  assert.deepEqual([grown.x, grown.y], [1101 - 180, 300]);
  const cardLeft = grown.x + 8;
  await until(() => isWhite(pixel(cardLeft + 20, grown.y + 60)), "the white card on the left");
  assertSameExtent(await stillExtent(closed), before);
});

test("a click on another window closes the card", async () => {
  const { id } = await pet({ place: { x: 700, y: 300 } });
  const other = await openNormalWindow("panel-other-app", "300x200+100+100");
  cleanup.push(() => other.child.kill());
  await tap(id);
  await sized(id, OPEN);
  await pointAt(250, 200);
  x("xdotool", "click", "1");
  await sized(id, CLOSED);
});

test("the right-click menu's Quit ends the program with status 0", async () => {
  const { id, exited } = await pet({ place: { x: 500, y: 300 } });
  await rightClick(id);
  // The menu opens at the pointer with Hide Window first and Quit second.
  await sleep(700);
  x("xdotool", "key", "Down", "Down", "Return");
  const { code, signal } = await exited;
  assert.equal(signal, null);
  assert.equal(code, 0);
});

test("the right-click menu's Hide Window hides the pet until the tray shows it", async () => {
  const bus = await startBus();
  cleanup.push(() => bus.child.kill());
  const host = startTrayHost(bus.address);
  cleanup.push(() => host.child.kill());
  await host.next("ready");
  const started = await pet({
    place: { x: 500, y: 300 },
    env: { DBUS_SESSION_BUS_ADDRESS: bus.address },
  });
  const { service } = await host.next("registered");

  await rightClick(started.id);
  await sleep(700);
  x("xdotool", "key", "Down", "Return");
  await until(() => windowOf(started.child.pid) === undefined, "the pet to hide");
  await sleep(500);
  assert.equal(windowOf(started.child.pid), undefined, "the pet stays hidden");
  assert.equal(started.child.exitCode, null);

  call(
    bus.address,
    service,
    "/StatusNotifierItem",
    "org.kde.StatusNotifierItem.Activate",
    "0",
    "0",
  );
  await until(() => windowOf(started.child.pid) === started.id, "the tray to show the pet");
  const shown = geometry(started.id);
  assert.deepEqual([shown.x, shown.y], [500, 300]);
});
