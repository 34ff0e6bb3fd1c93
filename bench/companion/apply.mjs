// How long a saved loadout takes to reach a running pet: the real program on the virtual display,
// linked to the real mipo-site on the local service's address, waiting for its loadout; each
// change is a PUT of a new hue, and it counts as shown once the pet's settings file holds that
// hue, which the pet saves right after applying it. Each change is made once the pet waits again.
// Usage: node bench/companion/apply.mjs [changes]   (DISPLAY must name a running X display)
import { watch } from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { readSettings, settingsFile, startPet } from "../../tests/app/x11.mjs";
import {
  LOCAL_SERVICE_PORT,
  linkedDataHome,
  saveLoadout,
  startSite,
  waitForFreePort,
} from "./local-service.mjs";

const changes = Number(process.argv[2] ?? 100);
const deviceId = "mipo_" + "a9".repeat(16);
const deviceKey = "d4".repeat(32);
// Longer than the pause the pet keeps between two requests (400 ms), so that the next change
// finds the pet's waiting request already held.
const SETTLE_MS = 700;
const CHANGE_TIME_LIMIT_MS = 15_000;
const FIRST_HUE = 10;
// Every change a hue the file has not held before, so none can pass for the one before it.
const hueOf = (change) => FIRST_HUE + 1 + 3 * (change % 110);

/**
 * Resolves with the time the settings file first holds `hue`, or null after the time limit. The
 * folder is watched, so a new file is seen as it lands; the short poll covers a missed event.
 */
function whenSaved(dataHome, hue) {
  return new Promise((resolve) => {
    const check = () => {
      if (readSettings(dataHome)?.petHue !== hue) return;
      finish(performance.now());
    };
    const watcher = watch(path.dirname(settingsFile(dataHome)), check);
    const poll = setInterval(check, 5);
    const limit = setTimeout(() => finish(null), CHANGE_TIME_LIMIT_MS);
    function finish(time) {
      watcher.close();
      clearInterval(poll);
      clearTimeout(limit);
      resolve(time);
    }
    check();
  });
}

// The nearest-rank percentile of sorted values.
const percentile = (sorted, p) => sorted[Math.max(0, Math.ceil((p / 100) * sorted.length) - 1)];

await waitForFreePort(LOCAL_SERVICE_PORT);
const site = await startSite({ port: LOCAL_SERVICE_PORT });
const dataHome = linkedDataHome("mipo-apply-data-", deviceId, deviceKey);
// Linked before the pet starts, so its first answer already carries a loadout.
await saveLoadout(site.port, deviceId, deviceKey, FIRST_HUE);
const pet = await startPet({ XDG_DATA_HOME: dataHome });
const times = [];
try {
  if ((await whenSaved(dataHome, FIRST_HUE)) === null)
    throw new Error("the pet did not take its first loadout");
  for (let change = 0; change < changes; change++) {
    await sleep(SETTLE_MS);
    const hue = hueOf(change);
    const saved = whenSaved(dataHome, hue);
    const sent = performance.now();
    await saveLoadout(site.port, deviceId, deviceKey, hue);
    const shown = await saved;
    if (shown !== null) times.push(shown - sent);
  }
} finally {
  pet.child.kill();
  await pet.exited;
  await site.stop();
}

const sorted = times.toSorted((a, b) => a - b);
const ms = (value) => `${value.toFixed(0)} ms`;
console.log("from saving a loadout to the pet showing it (the program and mipo-site):");
console.log(`  changes shown:  ${times.length} of ${changes}`);
if (sorted.length > 0) {
  console.log(`  p50:            ${ms(percentile(sorted, 50))}`);
  console.log(`  p99:            ${ms(percentile(sorted, 99))}`);
  console.log(`  fastest:        ${ms(sorted[0])}, slowest ${ms(sorted.at(-1))}`);
}
console.log("  (from the PUT leaving to the pet's settings file holding the new hue)");
