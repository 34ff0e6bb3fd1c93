// Reads the CPU time and proportional memory of processes from /proc: a process with all its
// descendants, or the X server and compositor that serve one display.
import { readdirSync, readFileSync, readlinkSync } from "node:fs";
import path from "node:path";

const ticksPerSecond = 100; // USER_HZ on Linux

// The text of a file of /proc, or "" once its process has ended.
export function procText(file) {
  try {
    return readFileSync(file, "utf8");
  } catch {
    return "";
  }
}

// A number from a "Name:  value" line of /proc's status or smaps files.
export const procField = (text, name) =>
  Number(text.match(new RegExp(`^${name}:\\s+(\\d+)`, "m"))?.[1] ?? 0);

function stat(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, "utf8");
  // The command name may hold spaces; the fields after its closing parenthesis are fixed.
  const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
  return {
    ppid: Number(fields[1]),
    ticks: Number(fields[11]) + Number(fields[12]),
  };
}

// The CPU time a process has used, in ticks of USER_HZ; 0 once it has ended.
export function cpuTicks(pid) {
  try {
    return stat(pid).ticks;
  } catch {
    return 0;
  }
}

function pids() {
  return readdirSync("/proc")
    .filter((name) => /^\d+$/.test(name))
    .map(Number);
}

// Mappings of executable memory that no file backs: the code a process compiled while it ran.
// JavaScriptCore keeps nearly all of its own in one; without a GPU, Mesa's software renderer maps
// more for each program of the compositor it compiles, and keeps them while the program lives.
// A process that has ended has none.
export function compiledCodeMappings(pid) {
  let maps;
  try {
    maps = readFileSync(`/proc/${pid}/maps`, "utf8");
  } catch {
    return 0;
  }
  return maps.split("\n").filter((line) => {
    const [, perms, , , inode, name] = line.split(/\s+/);
    return perms?.includes("x") && inode === "0" && !name;
  }).length;
}

export function tree(root) {
  const parents = new Map();
  for (const pid of pids()) {
    try {
      parents.set(pid, stat(pid).ppid);
    } catch {
      // the process ended meanwhile
    }
  }
  const members = [root];
  for (let i = 0; i < members.length; i++)
    for (const [pid, ppid] of parents) if (ppid === members[i]) members.push(pid);
  return members;
}

function nulSeparated(pid, file) {
  try {
    return readFileSync(`/proc/${pid}/${file}`, "utf8").split("\0");
  } catch {
    return []; // ended, or another user's
  }
}

// The inodes of the sockets X clients of `display` (":N") connect to: the file and the abstract
// name of /tmp/.X11-unix/XN.
function xSocketInodes(display) {
  const socket = `/tmp/.X11-unix/X${display.match(/^:(\d+)/)?.[1]}`;
  const inodes = new Set();
  // Lines of "Num RefCount Protocol Flags Type St Inode Path" after a heading.
  for (const line of readFileSync("/proc/net/unix", "utf8").split("\n").slice(1)) {
    const fields = line.trim().split(/\s+/);
    if (fields[7] === socket || fields[7] === `@${socket}`) inodes.add(`socket:[${fields[6]}]`);
  }
  return inodes;
}

function holdsAny(pid, sockets) {
  try {
    return readdirSync(`/proc/${pid}/fd`).some((fd) => {
      try {
        return sockets.has(readlinkSync(`/proc/${pid}/fd/${fd}`));
      } catch {
        return false; // closed meanwhile
      }
    });
  } catch {
    return false; // ended, or another user's
  }
}

// The X server of `display` (":N") and the compositor drawing on it: the Xvfb that listens on
// that display's socket (it may have picked its number itself, so its arguments need not name
// it) and the picom whose environment names the display. Other displays' servers on the same
// machine are left out.
export function displayServers(display) {
  const sockets = xSocketInodes(display);
  const found = [];
  for (const pid of pids()) {
    const name = path.basename(nulSeparated(pid, "cmdline")[0] ?? "");
    if (name === "Xvfb" && holdsAny(pid, sockets)) found.push(pid);
    else if (name === "picom" && nulSeparated(pid, "environ").includes(`DISPLAY=${display}`))
      found.push(pid);
  }
  return found;
}

function ticksOf(members) {
  const ticks = new Map();
  for (const pid of members) {
    try {
      ticks.set(pid, stat(pid).ticks);
    } catch {
      // ended
    }
  }
  return ticks;
}

export function pssMegabytes(members) {
  let kb = 0;
  for (const pid of members) {
    try {
      const match = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+) kB/m);
      if (match) kb += Number(match[1]);
    } catch {
      // ended or not readable
    }
  }
  return kb / 1024;
}

// CPU as % of one core over the same `seconds` for each group of processes, and PSS at the end.
// `groups` maps a name to a function that lists the group's pids, asked at the start and at the
// end; a process that started during the window counts with all its time.
export async function measure(groups, seconds) {
  const before = Object.fromEntries(
    Object.entries(groups).map(([name, list]) => [name, ticksOf(list())]),
  );
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const figures = {};
  for (const [name, list] of Object.entries(groups)) {
    const members = list();
    let ticks = 0;
    for (const [pid, t] of ticksOf(members)) ticks += t - (before[name].get(pid) ?? 0);
    figures[name] = {
      cpu: (ticks / ticksPerSecond / seconds) * 100,
      pss: pssMegabytes(members),
      processes: members.length,
    };
  }
  return figures;
}
