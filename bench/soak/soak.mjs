// The real pet left running for a long while under a scripted user, with its resources printed
// each minute: memory (PSS of the whole process tree, and the private and anonymous memory of its
// web process, each the median of the minute's readings), the web process's mappings of compiled
// code, CPU, threads, open file descriptors and the X resources its clients hold. After the first
// five minutes a lasting rise in threads, descriptors or X resources, or more than 3 % in PSS or
// the anonymous memory, is a fault, and the run ends with status 1.
// Usage: node bench/soak/soak.mjs [minutes] [alone]   (bench/soak/run provides the display and
// the bus). With "alone" nobody touches the pet, which tells what it leaves behind by itself
// from what the user's gestures leave.
import { spawn } from "node:child_process";
import { readdirSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";
import { startBus, startTrayHost } from "../../tests/app/dbus.mjs";
import {
  dataDirsWithoutApplications,
  geometry,
  openNormalWindow,
  isShown,
  program,
  readSettings,
  until,
  windowOf,
  x,
} from "../../tests/app/x11.mjs";
import {
  LOCAL_SERVICE_PORT,
  linkedDataHome,
  saveLoadout,
  startSite,
  tempFolder,
  waitForFreePort,
} from "../companion/local-service.mjs";
import { drag, panelOpen, pointAtFace, towardsRoom } from "../lib/pet-pointer.mjs";
import { compiledCodeMappings, cpuTicks, procField, procText, tree } from "../lib/proc.mjs";
import { trayClick } from "../lib/tray.mjs";
import { startMemoryReadings } from "./memory.mjs";

const minutes = Number(process.argv[2] ?? 30);
const alone = process.argv[3] === "alone";
if (!Number.isInteger(minutes) || minutes < 1 || (process.argv[3] ?? "alone") !== "alone") {
  console.error("usage: soak.mjs [whole minutes, at least 1] [alone]");
  process.exit(2);
}
// Growth is judged from this minute on: start-up, the first garbage collections and the caches
// that fill once are behind by then.
const WARM_MINUTES = 5;
const PSS_SLACK = 0.03;

// The device the pet is linked as, when the local service changes its loadout.
const DEVICE_ID = "mipo_" + "5a".repeat(16);
const DEVICE_KEY = "c3".repeat(32);
const FIRST_HUE = 200;

const running = [];
const stopAll = () => running.forEach((child) => child.kill());
process.on("exit", stopAll);
process.on("SIGINT", () => process.exit(130));
process.on("SIGTERM", () => process.exit(143));

// --- what is measured ------------------------------------------------------------------------

function descriptors(pid) {
  try {
    return readdirSync(`/proc/${pid}/fd`).length;
  } catch {
    return 0;
  }
}

const X_KINDS = [
  "windows",
  "GCs",
  "fonts",
  "pixmaps",
  "pictures",
  "glyphsets",
  "colormaps",
  "passive grabs",
  "cursors",
  "unknowns",
];

// The X resources of every client that belongs to the pet's processes, as xrestop counts them
// through the X-Resource extension: the sum of all kinds, the count of each (so that a rise can be
// named), and the bytes held in pixmaps.
function xResources(pids) {
  const text = x("xrestop", "-b", "-m", "1");
  const kinds = Object.fromEntries(X_KINDS.map((kind) => [kind, 0]));
  let pixmapBytes = 0;
  for (const block of text.split(/\n(?=\d+ - )/)) {
    const pid = Number(block.match(/PID:\s*(\d+)/)?.[1]);
    if (!pids.has(pid)) continue;
    for (const kind of X_KINDS)
      kinds[kind] += Number(block.match(new RegExp(`${kind}\\s*:\\s*(\\d+)`))?.[1] ?? 0);
    pixmapBytes += Number(block.match(/pixmap bytes\s*:\s*(\d+)/)?.[1] ?? 0);
  }
  const count = Object.values(kinds).reduce((sum, n) => sum + n, 0);
  return { count, kinds, pixmapBytes };
}

// What is read at the end of each minute; the memory comes from the readings of the whole minute.
function sample(root) {
  const pids = tree(root);
  let webCode = 0;
  let threads = 0;
  let fds = 0;
  let ticks = 0;
  for (const pid of pids) {
    if (procText(`/proc/${pid}/comm`).startsWith("WebKitWebProces"))
      webCode += compiledCodeMappings(pid);
    threads += procField(procText(`/proc/${pid}/status`), "Threads");
    fds += descriptors(pid);
    ticks += cpuTicks(pid);
  }
  return { at: Date.now(), webCode, threads, fds, ticks, x: xResources(new Set(pids)) };
}

// --- the scripted user -----------------------------------------------------------------------

// The sweep across the panel: a step smaller than its smallest button (28 px), so that every
// button is met, and a rest longer than their hover transitions (0.12 s).
const PANEL_SWEEP_STEP = 24;
const PANEL_SWEEP_REST = "0.2";
// How long the pet is left alone before it is petted as a lonely pet, and how often it is petted.
const LONELY_WAIT_MS = 60_000;
const LONELY_PETS = 4;

function gestures(pet, bus, service, site) {
  const { id } = pet;
  let hue = FIRST_HUE;
  return {
    async tap() {
      await pointAtFace(id);
      x("xdotool", "click", "1");
    },
    // Quick taps in a row annoy the pet, flare into anger now and then, and end in a forced nap:
    // its looks that single taps seldom reach.
    async "a burst of pokes"() {
      await pointAtFace(id);
      x("xdotool", "click", "--repeat", "60", "--delay", "250", "1");
    },
    // The hand trembles by two pixels while it holds, short of the distance that starts a carry,
    // and the page shows its grabbing pointer for a press that moves.
    async "long pet"() {
      await pointAtFace(id);
      x(
        "xdotool",
        "mousedown",
        "1",
        "sleep",
        "0.3",
        ...["mousemove_relative", "--", "2", "0", "sleep", "0.3"],
        ...["mousemove_relative", "--", "-2", "0", "sleep", "3.9"],
        "mouseup",
        "1",
      );
    },
    // Petted at length, a lonely pet turns to hearts more often than to happiness. The hearts are
    // drawn through textures of many small sizes, down to a pixel, and the software renderer
    // compiles its programs again for some of those sizes. This user's play keeps the pet
    // content, so it is left alone first, the pointer away from it, until it grows lonely (after
    // 25 s without attention), then petted a few times while it still is: the first pet brings
    // hearts more than half the time, each later one less often as the pet cheers up.
    async "long pets of a lonely pet"() {
      const box = geometry(id);
      x("xdotool", "mousemove", String(Math.max(0, box.x - 200)), String(Math.max(0, box.y - 200)));
      await sleep(LONELY_WAIT_MS);
      for (let i = 0; i < LONELY_PETS; i++) {
        await this["long pet"]();
        await sleep(3000);
      }
    },
    async carry() {
      await drag(id, {
        steps: 12,
        step: towardsRoom(id, 8),
        stepMs: 40,
        holdMs: 700,
      });
    },
    async throw() {
      await drag(id, {
        steps: 6,
        step: towardsRoom(id, 30),
        stepMs: 16,
        holdMs: 0,
      });
      await sleep(2500);
    },
    // The pointer rests a moment on every spot of the window, its panel open. So every shape the
    // pointer takes there, and every look a button takes under it, comes in the first round of
    // gestures rather than whenever chance brings the pointer there: the engine and the X server
    // keep what they make for the first of each, and a run is judged from minute 5.
    async "the pointer across the open panel"() {
      if (!panelOpen(geometry(id))) {
        await pointAtFace(id);
        x("xdotool", "click", "1");
        await until(() => panelOpen(geometry(id)), "the panel to open");
      }
      const box = geometry(id);
      const moves = [];
      const half = PANEL_SWEEP_STEP / 2;
      for (let py = box.y + half; py < box.y + box.height; py += PANEL_SWEEP_STEP)
        for (let px = box.x + half; px < box.x + box.width; px += PANEL_SWEEP_STEP)
          moves.push("mousemove", String(px), String(py), "sleep", PANEL_SWEEP_REST);
      x("xdotool", ...moves);
    },
    async "right click"() {
      await pointAtFace(id);
      x("xdotool", "click", "3");
      await sleep(800);
      x("xdotool", "key", "Escape");
    },
    async "another window in front"() {
      const box = geometry(id);
      const other = await openNormalWindow(
        "soak-other",
        `300x200+${Math.max(0, box.x - 60)}+${Math.max(0, box.y - 40)}`,
      );
      running.push(other.child);
      // A click on it gives it the focus, as a user switching programs would.
      x(
        "xdotool",
        "mousemove",
        String(Math.max(0, box.x - 40)),
        String(Math.max(0, box.y - 20)),
        "click",
        "1",
      );
      await sleep(2500);
      other.child.kill();
    },
    async "a new loadout from the service"() {
      // Each change a hue the file has not held just before, so the old one cannot pass for it.
      hue = (hue + 37) % 360;
      await saveLoadout(site.port, DEVICE_ID, DEVICE_KEY, hue);
      await until(() => readSettings(pet.dataHome)?.petHue === hue, "the pet to take the loadout");
    },
    async "hide and show from the tray"() {
      trayClick(bus, service, "Hide");
      await until(() => !isShown(id), "the pet to hide");
      await sleep(1500);
      trayClick(bus, service, "Show");
      await until(() => isShown(id), "the pet to show");
    },
  };
}

// Starts the pet with a data folder of its own, so it never reads or writes the user's settings,
// and without the system's applications, so its first start opens no browser beside it. A loaded
// machine may take long to show the first window, so the wait is generous.
async function startPet(busAddress, dataHome) {
  const child = spawn(program, [], {
    stdio: ["ignore", "ignore", "pipe"],
    env: {
      ...process.env,
      DBUS_SESSION_BUS_ADDRESS: busAddress,
      XDG_DATA_DIRS: dataDirsWithoutApplications(),
      XDG_DATA_HOME: dataHome,
    },
  });
  running.push(child);
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  const exited = new Promise((resolve) =>
    child.on("exit", (code, signal) => resolve({ code, signal, stderr })),
  );
  const id = await until(() => windowOf(child.pid), "the pet window", 600);
  return { child, exited, id, dataHome };
}

// --- the run ---------------------------------------------------------------------------------

const order = alone
  ? []
  : [
      "long pets of a lonely pet",
      "tap",
      "the pointer across the open panel",
      "a burst of pokes",
      "another window in front",
      "carry",
      "right click",
      "a new loadout from the service",
      "tap",
      "a burst of pokes",
      "long pet",
      "another window in front",
      "throw",
      "tap",
      "hide and show from the tray",
    ];
// Made once, in the first round: what they bring the engine and the X server keep, a reading
// user's pointer does not cross the whole window every round, and a user who plays this much
// leaves the pet lonely only once.
const ONCE = new Set(["long pets of a lonely pet", "the pointer across the open panel"]);
// MIPO_SOAK_GESTURES (names joined by commas) keeps only those gestures, to find which one
// leaves something behind.
const chosen = process.env.MIPO_SOAK_GESTURES?.split(",");
if (chosen?.some((name) => !order.includes(name))) {
  console.error(`MIPO_SOAK_GESTURES names gestures out of: ${[...new Set(order)].join(", ")}`);
  process.exit(2);
}
if (chosen) order.splice(0, order.length, ...order.filter((name) => chosen.includes(name)));

// The pet is linked to the local companion service only when the service changes its loadout:
// the service listens on the one address the program's build names, which a run beside this one
// may be using.
const linked = order.includes("a new loadout from the service");
if (linked) await waitForFreePort(LOCAL_SERVICE_PORT);
const site = linked ? await startSite({ port: LOCAL_SERVICE_PORT }) : undefined;
if (site) running.push(site.child);
const dataHome = linked
  ? linkedDataHome("mipo-soak-", DEVICE_ID, DEVICE_KEY)
  : tempFolder("mipo-soak-");
// Saved before the pet starts, so its first answer already carries a loadout.
if (site) await saveLoadout(site.port, DEVICE_ID, DEVICE_KEY, FIRST_HUE);
const bus = await startBus();
running.push(bus.child);
const host = startTrayHost(bus.address);
running.push(host.child);
await host.next("ready");
const pet = await startPet(bus.address, dataHome);
const { service } = await host.next("registered");
pet.exited.then(({ code, signal, stderr }) => {
  console.error(`the pet ended during the run (status ${code}, signal ${signal})\n${stderr}`);
  process.exit(1);
});
const user = gestures(pet, bus.address, service, site);
const done = Object.fromEntries(order.map((name) => [name, 0]));
const failed = Object.fromEntries(order.map((name) => [name, 0]));

console.log(
  `soak over ${minutes} min: the pet ${alone ? "left alone" : "under a scripted user"}, its whole process tree each minute`,
);
console.log(
  "  memory: the median of readings every 2 s through the minute; anon low-high: their extremes",
);
console.log(
  "  min   PSS MB   web private MB   web anon MB   anon low-high   code maps   CPU %   threads   fds   X resources   X pixmap KB   gestures",
);
const rows = [];
const memory = startMemoryReadings(pet.child.pid);
let previous = sample(pet.child.pid);
const end = Date.now() + minutes * 60_000;
let nextRow = Date.now() + 60_000;
let step = 0;
while (Date.now() < end) {
  if (!alone) {
    const name = order[step++ % order.length];
    if (ONCE.has(name) && done[name] > 0) continue;
    try {
      await user[name]();
      done[name]++;
    } catch {
      // A gesture that could not be made (the pet mid-flight, a window slow to map) is counted
      // and the run goes on; the resources are what this measures.
      failed[name]++;
    }
  }
  await sleep(3000);
  if (Date.now() >= nextRow) {
    nextRow += 60_000;
    const now = { ...sample(pet.child.pid), ...(await memory.minute()) };
    const cpu = ((now.ticks - previous.ticks) / 100 / ((now.at - previous.at) / 1000)) * 100;
    rows.push(now);
    const count = Object.values(done).reduce((a, b) => a + b, 0);
    console.log(
      `  ${String(rows.length).padStart(3)}   ${now.pss.toFixed(1).padStart(6)}   ${now.webPrivate.toFixed(1).padStart(14)}   ${now.webAnonymous.toFixed(1).padStart(11)}   ${`${now.webAnonymousLow.toFixed(1)}-${now.webAnonymousHigh.toFixed(1)}`.padStart(13)}   ${String(now.webCode).padStart(9)}   ${cpu.toFixed(1).padStart(5)}   ${String(now.threads).padStart(7)}   ${String(now.fds).padStart(3)}   ${String(now.x.count).padStart(11)}   ${(now.x.pixmapBytes / 1024).toFixed(0).padStart(11)}   ${count}`,
    );
    previous = now;
  }
}

console.log(
  "gestures made (failed): " +
    order
      .filter((name, i) => order.indexOf(name) === i)
      .map((name) => `${name} ${done[name]} (${failed[name]})`)
      .join(", "),
);

// Judged on the rows after the warm-up: each row's memory is the median of its minute, which
// leaves out the bursts that pass, and the garbage collector's sawtooth is smoothed by comparing
// the mean of the last three rows with the mean of the first three after the warm-up.
const judged = rows.slice(WARM_MINUTES - 1);
if (judged.length < 6) {
  console.log(`too short to judge growth: run at least ${WARM_MINUTES + 5} minutes`);
  process.exit(0);
}
const mean = (list, key) => list.reduce((sum, row) => sum + key(row), 0) / list.length;
const first = judged.slice(0, 3);
const last = judged.slice(-3);
const faults = [];
const growth = (key) => mean(last, key) / mean(first, key) - 1;
const percent = (value) => `${value >= 0 ? "+" : ""}${(value * 100).toFixed(1)} %`;
// PSS is the whole tree's, but another WebKit program starting or ending beside the pet moves it
// through the library pages they share; the web process's anonymous memory is its own either way.
const pssGrowth = growth((r) => r.pss);
const anonymousGrowth = growth((r) => r.webAnonymous);
if (pssGrowth > PSS_SLACK) faults.push(`PSS grew by ${percent(pssGrowth)}`);
if (anonymousGrowth > PSS_SLACK)
  faults.push(`the web process's anonymous memory grew by ${percent(anonymousGrowth)}`);
// Counts grow when the last three rows all lie above every one of the first three: a worker
// thread that comes and goes, or a descriptor open for a moment, is no growth.
for (const [label, key] of [
  ["threads", (r) => r.threads],
  ["file descriptors", (r) => r.fds],
  ["X resources", (r) => r.x.count],
]) {
  const from = Math.max(...first.map(key));
  const to = Math.min(...last.map(key));
  if (to > from) faults.push(`${label} grew from at most ${from} to at least ${to}`);
}
// The kinds of X resources that differ between the first row judged and the last.
const xChanges = X_KINDS.filter((kind) => first[0].x.kinds[kind] !== last.at(-1).x.kinds[kind]).map(
  (kind) => `${kind} ${first[0].x.kinds[kind]} -> ${last.at(-1).x.kinds[kind]}`,
);
if (xChanges.length > 0)
  console.log(`X resources of each kind that changed: ${xChanges.join(", ")}`);
console.log(
  `after minute ${WARM_MINUTES}: PSS ${percent(pssGrowth)}, web anonymous ${percent(anonymousGrowth)} ` +
    `(limit ${PSS_SLACK * 100} % each), web private ${first[0].webPrivate.toFixed(1)} -> ${last.at(-1).webPrivate.toFixed(1)} MB, ` +
    `web anonymous ${first[0].webAnonymous.toFixed(1)} -> ${last.at(-1).webAnonymous.toFixed(1)} MB`,
);
if (faults.length > 0) {
  console.log(`FAULT: ${faults.join("; ")}`);
  process.exit(1);
}
console.log("no growth found");
process.exit(0);
