// Idle cost of the pet beside a bare webview showing a static copy of its document.
// Usage: node bench/idle/measure.mjs <zindra-mipo> <bare_webview> <static.html> [seconds]
// Needs an X display with a compositor (bench/idle/run provides one).
import { spawn } from "node:child_process";
import { setTimeout as sleep } from "node:timers/promises";
import { measure } from "../lib/proc.mjs";

const [program, bare, staticPage, secondsText] = process.argv.slice(2);
const seconds = Number(secondsText ?? 60);
const settle = 8;

async function row(label, command, args) {
  const child = spawn(command, args, { stdio: "ignore" });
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
const floor = await row("bare webview, static document", bare, [staticPage]);
const ratio = (a, b) => (b > 0 ? (a / b).toFixed(2) : "n/a");
console.log(
  `ratio pet / static: CPU ${ratio(pet.cpu, floor.cpu)}   PSS ${ratio(pet.pss, floor.pss)}`,
);
