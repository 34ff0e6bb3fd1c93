// Idle cost of the pet beside a bare webview of the same window showing copies of its document:
// the naive floor (the still copy moved by one plain CSS animation) and the still floor. The pet
// is measured at rest with the pointer away from it, and hidden from its tray menu; then the
// naive floor with Mesa's software renderer on one thread, as the pet runs it, and the naive
// floor and the pet again with WebKit's compositing mode turned off. Each row gives the
// CPU of the program's process tree and of the display's X server and compositor over the same
// seconds, and the tree's PSS at the end.
// Usage: node bench/idle/measure.mjs <zindra-mipo> <bare_webview> <still.html> <naive.html> [seconds]
// Needs an X display of its own with a window manager and compositor (bench/idle/run makes one).
import { spawn } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { startBus, startTrayHost } from "../../tests/app/dbus.mjs";
import {
  dataDirsWithoutApplications,
  geometry,
  isShown,
  until,
  windowOf,
  x,
} from "../../tests/app/x11.mjs";
import { displayServers, measure, tree } from "../lib/proc.mjs";
import { trayClick } from "../lib/tray.mjs";

const [program, bare, stillPage, naivePage, secondsText] = process.argv.slice(2);
const seconds = Number(secondsText ?? 60);
if (!bare || !naivePage || !(seconds > 0)) {
  console.error(
    "usage: measure.mjs <zindra-mipo> <bare_webview> <still.html> <naive.html> [seconds]",
  );
  process.exit(2);
}
const settle = 8;
const display = process.env.DISPLAY;
if (displayServers(display).length < 2) {
  console.error(`no Xvfb and picom found for the display ${display}`);
  process.exit(1);
}
// WebKitGTK draws without its accelerated compositing when this is set in its environment.
const compositingOff = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
// Mesa's software renderer draws on the calling thread alone, as the pet has it do; the naive
// floor is measured that way too, so that the ratio for the pet's own motion stands beside it.
const oneRenderThread = { LP_NUM_THREADS: "0" };
// Skia paints the page on the processor rather than through the GPU (the software renderer here),
// as the pet has it do; the still floor is measured that way too, for the same reason.
const cpuPainting = { WEBKIT_SKIA_ENABLE_CPU_RENDERING: "1" };

const running = [];
process.on("exit", () => running.forEach((child) => child.kill()));
process.on("SIGINT", () => process.exit(130));
process.on("SIGTERM", () => process.exit(143));

// Every program runs on a private session bus with a stand-in tray host, so the pet has its tray
// menu and nothing reaches the user's session.
const bus = await startBus();
running.push(bus.child);
const host = startTrayHost(bus.address);
running.push(host.child);
await host.next("ready");

// Starts a program and waits for its window. The pet keeps its settings in a data folder of the
// benchmark's own, never the user's, and finds no browser for the companion's first-run page,
// which would cost more than the pet. A loaded machine may take long to map the first window.
async function start(command, args, env = {}) {
  const child = spawn(command, args, {
    stdio: "ignore",
    env: {
      ...process.env,
      DBUS_SESSION_BUS_ADDRESS: bus.address,
      XDG_DATA_HOME: mkdtempSync(path.join(tmpdir(), "mipo-bench-")),
      XDG_DATA_DIRS: dataDirsWithoutApplications(),
      ...env,
    },
  });
  running.push(child);
  const id = await until(() => windowOf(child.pid), `the window of ${command}`, 600);
  return { child, id };
}

async function stop({ child }) {
  const exited = new Promise((resolve) => child.once("exit", resolve));
  child.kill();
  await exited;
}

// Puts the pointer in the screen corner farthest from the window, so nothing hovers over it.
function pointerAway(id) {
  const box = geometry(id);
  const [width, height] = x("xdpyinfo")
    .match(/dimensions:\s+(\d+)x(\d+)/)
    .slice(1)
    .map(Number);
  const farX = box.x + box.width / 2 < width / 2 ? width - 1 : 0;
  const farY = box.y + box.height / 2 < height / 2 ? height - 1 : 0;
  x("xdotool", "mousemove", String(farX), String(farY));
}

async function measured(label, { child }) {
  const figures = await measure(
    { tree: () => tree(child.pid), display: () => displayServers(display) },
    seconds,
  );
  const row = {
    label,
    cpu: figures.tree.cpu,
    displayCpu: figures.display.cpu,
    total: figures.tree.cpu + figures.display.cpu,
    pss: figures.tree.pss,
    processes: figures.tree.processes,
  };
  console.log(
    `${label.padEnd(36)} ${row.cpu.toFixed(2).padStart(8)} ${row.displayCpu.toFixed(2).padStart(12)} ${row.total.toFixed(2).padStart(8)} ${row.pss.toFixed(0).padStart(8)} ${String(row.processes).padStart(5)}`,
  );
  return row;
}

// The pet places itself on the screen soon after its window maps, so the pointer goes away from
// where it has settled, and the eyes that followed it get time to come to rest.
async function settled(window) {
  await sleep((settle / 2) * 1000);
  pointerAway(window.id);
  await sleep((settle / 2) * 1000);
}

async function bareRow(label, page, env) {
  const window = await start(bare, [page], env);
  await settled(window);
  const row = await measured(label, window);
  await stop(window);
  return row;
}

async function startPet(env) {
  const pet = await start(program, [], env);
  const { service } = await host.next("registered");
  await settled(pet);
  return { ...pet, service };
}

async function petRow(label, env) {
  const pet = await startPet(env);
  const row = await measured(label, pet);
  await stop(pet);
  return row;
}

async function hiddenPetRow(label) {
  const pet = await startPet({});
  trayClick(bus.address, pet.service, "Hide");
  await until(() => !isShown(pet.id), "the pet to hide", 600);
  await sleep(settle * 1000);
  const row = await measured(label, pet);
  await stop(pet);
  return row;
}

console.log(
  `idle over ${seconds} s after ${settle} s to settle; CPU in % of one core, PSS of the program's tree`,
);
console.log(
  `${"".padEnd(36)} ${"tree CPU".padStart(8)} ${"X+comp. CPU".padStart(12)} ${"total".padStart(8)} ${"PSS MB".padStart(8)} ${"procs".padStart(5)}`,
);
const naive = await bareRow("naive floor (bare, one CSS loop)", naivePage);
const still = await bareRow("still floor (bare, still copy)", stillPage);
const pet = await petRow("idle pet");
const hidden = await hiddenPetRow("idle pet, hidden from the tray");
const naiveOneThread = await bareRow(
  "naive floor, drawn on one thread",
  naivePage,
  oneRenderThread,
);
const stillCpuPainting = await bareRow(
  "still floor, painted on the processor",
  stillPage,
  cpuPainting,
);
const naiveFlat = await bareRow("naive floor, compositing off", naivePage, compositingOff);
const petFlat = await petRow("idle pet, compositing off", compositingOff);

const ratio = (a, b) => (b > 0 ? (a / b).toFixed(2) : "n/a");
console.log(
  `pet / naive floor, CPU of the tree:           ${ratio(pet.cpu, naive.cpu).padStart(6)}   (goal at most 0.25, aim 0.10)`,
);
console.log(
  `pet / naive floor, CPU with X and compositor: ${ratio(pet.total, naive.total).padStart(6)}`,
);
console.log(
  `pet / naive floor drawn on one thread, CPU of the tree ${ratio(pet.cpu, naiveOneThread.cpu)}, with X and compositor ${ratio(pet.total, naiveOneThread.total)}`,
);
console.log(
  `pet hidden, CPU with X and compositor:        ${hidden.total.toFixed(2).padStart(6)} % of a core   (goal at most 0.5 %)`,
);
console.log(
  `pet / still floor, PSS:                       ${ratio(pet.pss, still.pss).padStart(6)}   (goal at most 1.10)`,
);
console.log(
  `pet / still floor painted on the processor, PSS: ${ratio(pet.pss, stillCpuPainting.pss)}`,
);
console.log(
  `compositing off: pet / naive floor, CPU of the tree ${ratio(petFlat.cpu, naiveFlat.cpu)}, with X and compositor ${ratio(petFlat.total, naiveFlat.total)}; pet's PSS ${ratio(petFlat.pss, pet.pss)} x that with compositing on`,
);
process.exit(0);
