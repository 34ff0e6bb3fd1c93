// Reads the CPU time and proportional memory of a process and all its descendants from /proc.
import { readdirSync, readFileSync } from "node:fs";

const ticksPerSecond = 100; // USER_HZ on Linux

function stat(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, "utf8");
  // The command name may hold spaces; the fields after its closing parenthesis are fixed.
  const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
  return { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) };
}

export function tree(root) {
  const parents = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      parents.set(Number(name), stat(name).ppid);
    } catch {
      // the process ended meanwhile
    }
  }
  const members = [root];
  for (let i = 0; i < members.length; i++)
    for (const [pid, ppid] of parents) if (ppid === members[i]) members.push(pid);
  return members;
}

function ticksOf(pids) {
  const ticks = new Map();
  for (const pid of pids) {
    try {
      ticks.set(pid, stat(pid).ticks);
    } catch {
      // ended
    }
  }
  return ticks;
}

export function pssMegabytes(pids) {
  let kb = 0;
  for (const pid of pids) {
    try {
      const match = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+) kB/m);
      if (match) kb += Number(match[1]);
    } catch {
      // ended or not readable
    }
  }
  return kb / 1024;
}

// CPU as % of one core over `seconds`, and PSS at the end, of the tree under `pid`. A process
// that started during the window counts with all its time.
export async function measure(pid, seconds) {
  const before = ticksOf(tree(pid));
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const members = tree(pid);
  const after = ticksOf(members);
  let ticks = 0;
  for (const [p, t] of after) ticks += t - (before.get(p) ?? 0);
  return {
    cpu: (ticks / ticksPerSecond / seconds) * 100,
    pss: pssMegabytes(members),
    processes: members.length,
  };
}
