// The real pet against a companion service that misbehaves on purpose, one mode after another
// for a while each: how many requests a second the pet sends, its memory and CPU, and, once the
// service turns good again with a new loadout, how long until the pet asks again and until the
// loadout is applied and saved. For the 100 MB answers it also tells how much of each the pet's
// side took before breaking it off.
// Usage: node bench/hostile/hostile.mjs [seconds per mode]   (bench/hostile/run provides the
// display and the build)
import { performance } from "node:perf_hooks";
import { setTimeout as sleep } from "node:timers/promises";
import { measure, tree } from "../lib/proc.mjs";
import {
  HOSTILE_MODES,
  goodAnswer,
  hostilePetData,
  startHostileService,
} from "../../tests/app/hostile-service.mjs";
import { readSettings, startPet, until } from "../../tests/app/x11.mjs";

const seconds = Number(process.argv[2] ?? 30);
if (!Number.isInteger(seconds) || seconds < 1) {
  console.error("usage: hostile.mjs [whole seconds per mode, at least 1]");
  process.exit(2);
}

const running = [];
process.on("exit", () => running.forEach((stop) => stop()));
process.on("SIGINT", () => process.exit(130));
process.on("SIGTERM", () => process.exit(143));

/** Milliseconds until the saved hue is `hue`, polled finely, or Infinity after 60 s. */
async function untilHue(dataHome, hue) {
  const start = performance.now();
  while (performance.now() - start < 60_000) {
    if (readSettings(dataHome)?.petHue === hue) return performance.now();
    await sleep(5);
  }
  return Infinity;
}

const { identity, dataHome } = hostilePetData();
let version = 1;
let hue = 100;
const service = await startHostileService(identity, goodAnswer(hue, version));
running.push(service.stop);
const pet = await startPet({ XDG_DATA_HOME: dataHome });
running.push(() => pet.child.kill("SIGKILL"));
await until(() => readSettings(dataHome)?.petHue === hue, "the first loadout", 300);

const rows = [];
for (const mode of ["good", ...HOSTILE_MODES]) {
  service.setMode(mode);
  const first = service.requests.length;
  const {
    pet: { cpu, pss },
  } = await measure({ pet: () => tree(pet.child.pid) }, seconds);
  const sent = service.requests.length - first;
  const poured = service.requests.slice(first).reduce((sum, r) => sum + r.poured, 0);

  hue = (hue + 37) % 360;
  version += 1;
  const turned = performance.now();
  const asked = service.requests.length;
  service.setMode("good", goodAnswer(hue, version));
  const applied = await untilHue(dataHome, hue);
  const request = service.requests.slice(asked).find((r) => r.mode === "good");
  rows.push({
    mode,
    "requests/s": (sent / seconds).toFixed(2),
    // How much of each 100 MB answer got written before the pet's side broke it off.
    "MB taken/request": sent ? (poured / sent / 2 ** 20).toFixed(1) : "-",
    "PSS MB": pss.toFixed(1),
    "CPU %": cpu.toFixed(1),
    "next request ms": request ? Math.round(request.at - turned) : "none",
    "applied ms": request ? Math.round(applied - request.at) : "none",
  });
  console.log(rows.at(-1));
}
console.log(`\n${seconds} s per mode; after each, the service turns good with a new loadout.`);
console.table(rows);
pet.child.kill();
await pet.exited;
process.exit(0);
