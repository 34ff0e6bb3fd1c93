// The pet window on a real X display with a window manager and a compositor.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { tree } from "../../bench/lib/proc.mjs";
import {
  activeWindow,
  geometry,
  openNormalWindow,
  pixel,
  program,
  property,
  stacking,
  startPet,
  until,
  x,
} from "./x11.mjs";

const cleanup = [];
after(() => cleanup.forEach((c) => c.kill()));

// Every pet a test starts is stopped when the file ends, whatever the test's outcome.
async function pet() {
  const started = await startPet();
  cleanup.push(started.child);
  return started;
}

test("the pet window appears as configured, above the desktop, without taking the focus", async () => {
  const before = await openNormalWindow("focused-app", "300x200+40+40");
  cleanup.push(before.child);
  x("xdotool", "windowactivate", "--sync", String(before.id));

  const { id } = await pet();

  const size = geometry(id);
  assert.equal(size.width, 159);
  assert.equal(size.height, 226);
  assert.match(property(id, "WM_NAME"), /"Zindra Mipo"/);
  const state = property(id, "_NET_WM_STATE");
  assert.match(state, /_NET_WM_STATE_SKIP_TASKBAR/);
  assert.match(state, /_NET_WM_STATE_ABOVE/);
  // Undecorated: the window manager puts no frame around it.
  assert.match(property(id, "_NET_FRAME_EXTENTS"), /= 0, 0, 0, 0/);
  assert.equal(activeWindow(), before.id);

  // A window opened later still lies below the pet.
  const later = await openNormalWindow("later-app", `300x300+${size.x}+${size.y}`);
  cleanup.push(later.child);
  await until(() => activeWindow() === later.id, "the later window to take the focus");
  const order = stacking();
  assert.ok(order.indexOf(id) > order.indexOf(later.id), "the pet stays above the later window");
  later.child.kill();
  before.child.kill();
});

test("the window is transparent around the pet", async () => {
  const { id } = await pet();
  x("xdotool", "windowmove", "--sync", String(id), "600", "300");
  const box = await until(() => {
    const g = geometry(id);
    return g.x === 600 && g.y === 300 && g;
  }, "the pet at its place");
  const desktop = pixel(5, 5);
  // The body's middle is pink once the page has drawn; the corner shows the desktop through.
  await until(() => {
    const [r, g, b] = pixel(box.x + 70, box.y + 95);
    return r > 200 && r > g + 40 && b > g;
  }, "the pink pet to be drawn");
  assert.deepEqual(pixel(box.x + 2, box.y + 2), desktop);
  assert.deepEqual(pixel(box.x + box.width - 3, box.y + box.height - 3), desktop);
});

test("a system close ends the program with exit code 0", async () => {
  const { id, exited } = await pet();
  x("wmctrl", "-i", "-c", String(id));
  const { code, signal } = await exited;
  assert.equal(signal, null);
  assert.equal(code, 0);
});

test("a start-up failure ends the program with status 101 and one line on standard error", async () => {
  const result = spawnSync(program, [], {
    env: { ...process.env, DISPLAY: ":9999" },
    encoding: "utf8",
  });
  assert.equal(result.status, 101);
  assert.match(result.stderr, /^error while running Zindra Mipo: .+\n$/);
});

/** The environment of the pet's web process, by name; undefined until the pet has started one. */
function webProcessEnvironment(petPid) {
  for (const pid of tree(petPid).slice(1)) {
    try {
      if (!readFileSync(`/proc/${pid}/comm`, "utf8").startsWith("WebKitWebProces")) continue;
      const entries = readFileSync(`/proc/${pid}/environ`, "utf8").split("\0").filter(Boolean);
      return new Map(entries.map((entry) => entry.split(/=(.*)/s, 2)));
    } catch {
      // The process ended between listing and reading.
    }
  }
  return undefined;
}

test("the web engine runs with the pet's tunings, and a value the user set wins", async () => {
  const { child } = await startPet({ JSC_useDFGJIT: "1" });
  cleanup.push(child);
  const environment = await until(() => webProcessEnvironment(child.pid), "the web process");
  assert.equal(environment.get("JSC_useGenerationalGC"), "0");
  assert.equal(environment.get("WEBKIT_SKIA_ENABLE_CPU_RENDERING"), "1");
  assert.equal(environment.get("LP_NUM_THREADS"), "0");
  assert.equal(environment.get("GLIBC_TUNABLES"), "glibc.malloc.mmap_threshold=65536");
  assert.equal(environment.get("JSC_useDFGJIT"), "1");
});
