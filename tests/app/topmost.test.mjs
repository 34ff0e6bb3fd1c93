// The topmost keeper against the window manager: whatever window becomes active, the pet goes
// back above it without taking the focus.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { activeWindow, openNormalWindow, stacking, startPet, until, x } from "./x11.mjs";

const running = [];
after(() => running.forEach((c) => c.kill()));

test("a window kept above all others and then activated ends below the pet and keeps the focus", async () => {
  const pet = await startPet();
  running.push(pet.child);
  const plain = await openNormalWindow("plain-app", "300x300+500+250");
  running.push(plain.child);
  const above = await openNormalWindow("above-app", "300x300+520+270");
  running.push(above.child);
  x("wmctrl", "-i", "-r", String(above.id), "-b", "add,above");

  for (const window of [plain.id, above.id, plain.id, above.id]) {
    x("xdotool", "windowactivate", "--sync", String(window));
    await until(() => {
      const order = stacking();
      return activeWindow() === window && order.indexOf(pet.id) > order.indexOf(above.id);
    }, "the pet above the window kept above all others");
  }
  assert.equal(activeWindow(), above.id);
});
