// Idle cost of the pet beside a bare webview showing copies of its document: one standing still
// and one running only the figure's body loop.
// Usage: node bench/idle/measure.mjs <zindra-mipo> <bare_webview> <static.html> <body-loop.html> [seconds]
// Needs an X display with a compositor (bench/idle/run provides one).
import { spawn } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { measure } from "../lib/proc.mjs";
import { dataDirsWithoutApplications } from "../../tests/app/x11.mjs";

const [program, bare, staticPage, loopPage, secondsText] = process.argv.slice(2);
const seconds = Number(secondsText ?? 60);
const settle = 8;

async function row(label, command, args) {
  // The pet keeps its settings in a data folder of the benchmark's own, never the user's, and
  // finds no browser for the companion's first-run page, which would cost more than the pet.
  const env = {
    ...process.env,
    XDG_DATA_HOME: mkdtempSync(path.join(tmpdir(), "mipo-bench-")),
    XDG_DATA_DIRS: dataDirsWithoutApplications(),
  };
  const child = spawn(command, args, { stdio: "ignore", env });
  await sleep(settle * 1000);
  const figures = await measure(child.pid, seconds);
  child.kill();
  await new Promise((resolve) => child.on("exit", resolve));
  console.log(
    `${label.padEnd(34)} CPU ${figures.cpu.toFixed(1).padStart(5)} % of a core   PSS ${figures.pss.toFixed(0).padStart(4)} MB   (${figures.processes} processes)`,
  );
  return figures;
}

console.log(`idle over ${seconds} s after ${settle} s to settle, whole process trees:`);
const pet = await row("the pet (zindra-mipo)", program, []);
const still = await row("bare webview, static document", bare, [staticPage]);
const loop = await row("bare webview, body loop only", bare, [loopPage]);
const ratio = (a, b) => (b > 0 ? (a / b).toFixed(2) : "n/a");
// Targets: the pet's look costs little more than its one essential loop, and its memory little
// more than a still page.
console.log(`ratio pet / body loop: CPU ${ratio(pet.cpu, loop.cpu)}   (target at most 1.25)`);
console.log(`ratio pet / static:    PSS ${ratio(pet.pss, still.pss)}   (target at most 1.10)`);
