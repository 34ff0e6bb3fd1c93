// One gesture repeated on its own, every 3 s, on the real pet, with the web process's anonymous
// memory and its count of anonymous executable mappings (the programs Mesa's software renderer
// compiles) printed every fifth time. Made to tell which of the soak's gestures, or which part of
// a test build, leaves memory behind; one run at a time, since the display is not shared.
// Usage: node bench/soak/one-gesture.mjs <gesture> [repeats]   (bench/soak/gesture makes the display)
// Gestures: away (nothing; the pointer in the screen's corner), rest (the pointer left on the
// face), hover (onto the face and away), near (onto the window's empty corner and away), tap,
// pet (a press held 4.5 s), carry, throw.
import { readFileSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";
import { startBus, startTrayHost } from "../../tests/app/dbus.mjs";
import { geometry, startPet, x } from "../../tests/app/x11.mjs";
import { drag, face, pointAtFace, towardsRoom } from "../lib/pet-pointer.mjs";
import { compiledCodeMappings, tree } from "../lib/proc.mjs";

const GESTURES = ["away", "rest", "hover", "near", "tap", "pet", "carry", "throw"];
const [gesture, repeatsText] = process.argv.slice(2);
const repeats = Number(repeatsText ?? 30);
if (!GESTURES.includes(gesture) || !(repeats > 0)) {
  console.error(`usage: one-gesture.mjs <${GESTURES.join("|")}> [repeats]`);
  process.exit(2);
}

const bus = await startBus();
const trayHost = startTrayHost(bus.address);
await trayHost.next("ready");
// A data folder of its own, and no browser for the companion's first-run page.
const { child: pet, id } = await startPet({ DBUS_SESSION_BUS_ADDRESS: bus.address });
const stop = () => [pet, bus.child, trayHost.child].forEach((child) => child.kill());
process.on("exit", stop);
// The pet has placed itself; the pointer goes away from it and the eyes come to rest.
x("xdotool", "mousemove", "0", "0");
await sleep(3000);

const hoverThenAway = async (point) => {
  x("xdotool", "mousemove", ...point);
  await sleep(1500);
  x("xdotool", "mousemove", "0", "0");
};
const GESTURE_WORK = {
  away: async () => {},
  rest: async (i) => {
    if (i === 1) x("xdotool", "mousemove", ...face(id));
  },
  hover: () => hoverThenAway(face(id)),
  near: () => {
    const box = geometry(id);
    return hoverThenAway([String(box.x + 3), String(box.y + box.height - 3)]);
  },
  tap: async () => {
    await pointAtFace(id);
    x("xdotool", "click", "1");
  },
  pet: async () => {
    await pointAtFace(id);
    x("xdotool", "mousedown", "1", "sleep", "4.5", "mouseup", "1");
  },
  carry: () => drag(id, { steps: 12, step: towardsRoom(id, 8), stepMs: 40, holdMs: 700 }),
  throw: () => drag(id, { steps: 6, step: towardsRoom(id, 30), stepMs: 16, holdMs: 0 }),
};

function report(i) {
  for (const pid of tree(pet.pid)) {
    try {
      if (!readFileSync(`/proc/${pid}/comm`, "utf8").startsWith("WebKitWebProces")) continue;
      const compiled = compiledCodeMappings(pid);
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      const anonymous = Number(rollup.match(/^Pss_Anon:\s+(\d+)/m)[1]) / 1024;
      console.log(
        `${gesture} ${i}: anonymous ${anonymous.toFixed(1)} MB, executable mappings ${compiled}`,
      );
    } catch {
      // The process ended between listing and reading.
    }
  }
}

report(0);
for (let i = 1; i <= repeats; i++) {
  await GESTURE_WORK[gesture](i);
  await sleep(3000);
  if (gesture === "tap") x("xdotool", "mousemove", "0", "0");
  if (i % 5 === 0) report(i);
}
process.exit(0);
