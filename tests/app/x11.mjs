// Small helpers that drive and inspect X windows from outside, with the usual X tools.
import { execFileSync, spawn } from "node:child_process";
import { setTimeout as sleep } from "node:timers/promises";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, statSync, symlinkSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

export const root = path.resolve(import.meta.dirname, "../..");
// MIPO_BUILD_DIR points the tests at another build tree, MIPO_PROGRAM at another program.
export const buildDir = process.env.MIPO_BUILD_DIR ?? path.join(root, "build");
export const program = process.env.MIPO_PROGRAM ?? path.join(buildDir, "zindra-mipo");

export function x(cmd, ...args) {
  return execFileSync(cmd, args, { encoding: "utf8" }).trim();
}

// Polls until `probe` returns a truthy value; the X server answers in its own time.
export async function until(probe, what, attempts = 100) {
  for (let i = 0; i < attempts; i++) {
    try {
      const value = await probe();
      if (value) return value;
    } catch {
      // not there yet
    }
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

export function windowsNamed(name) {
  try {
    return x("xdotool", "search", "--onlyvisible", "--name", `^${name}$`)
      .split("\n")
      .filter(Boolean)
      .map(Number);
  } catch {
    return [];
  }
}

export function geometry(id) {
  const info = x("xwininfo", "-id", String(id));
  const read = (label) => Number(info.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
  return {
    x: read("Absolute upper-left X"),
    y: read("Absolute upper-left Y"),
    width: read("Width"),
    height: read("Height"),
  };
}

export function property(id, name) {
  return x("xprop", "-id", String(id), name);
}

export function activeWindow() {
  return Number(x("xprop", "-root", "_NET_ACTIVE_WINDOW").match(/0x[0-9a-f]+/)[0]);
}

// Client windows from bottom to top, as the window manager stacks them.
export function stacking() {
  return (x("xprop", "-root", "_NET_CLIENT_LIST_STACKING").match(/0x[0-9a-f]+/g) ?? []).map(Number);
}

// A plain application window that takes the focus, titled `title`.
export async function openNormalWindow(title, geometryText = "300x200+100+100") {
  const child = spawn(
    "xmessage",
    ["-name", title, "-title", title, "-geometry", geometryText, title],
    {
      stdio: "ignore",
    },
  );
  const id = await until(() => windowsNamed(title)[0], `window ${title}`);
  return { child, id };
}

// The colour of one screen pixel as [r, g, b].
export function pixel(px, py) {
  // import reads the composited screen; reading the root window directly would skip the
  // compositor and show transparent windows as black.
  const text = execFileSync(
    "/usr/bin/import",
    ["-window", "root", "-crop", `1x1+${px}+${py}`, "-depth", "8", "txt:-"],
    { encoding: "utf8" },
  );
  const [r, g, b] = text
    .match(/\((\d+),(\d+),(\d+)/)
    .slice(1)
    .map(Number);
  return [r, g, b];
}

// Whether window `id` is mapped. GTK may keep a 1 × 1 helper window of the program mapped off the
// screen (seen after a throw and a hide), so the first visible window of a process is not always
// the one asked about.
export function isShown(id) {
  return /Map State: IsViewable/.test(x("xwininfo", "-id", String(id)));
}

// The visible top-level window of process `pid`.
export function windowOf(pid) {
  try {
    return (
      Number(x("xdotool", "search", "--onlyvisible", "--pid", String(pid)).split("\n")[0]) ||
      undefined
    );
  } catch {
    return undefined;
  }
}

// The settings file of a pet whose per-user data folder lies under `dataHome`.
export function settingsFile(dataHome) {
  return path.join(dataHome, "roz.ududivedad.uru", "zindra-mipo.json");
}

// The parsed settings file, or undefined while it is missing or unreadable.
export function readSettings(dataHome) {
  try {
    return JSON.parse(readFileSync(settingsFile(dataHome), "utf8"));
  } catch {
    return undefined;
  }
}

// Whether the pet has stored its position since `since` (a time in ms of the wall clock).
function storedSince(dataHome, since) {
  try {
    return (
      statSync(settingsFile(dataHome)).mtimeMs >= since && readSettings(dataHome)?.windowPosition
    );
  } catch {
    return false;
  }
}

// Starts the pet and waits for its window. Each pet gets a data folder of its own (XDG_DATA_HOME,
// unless `env` names one), so no test reads another's settings or the user's; unless told not
// to, the start waits until the pet has placed itself, which it marks by storing its position.
let systemDataWithoutApplications = null;

/**
 * The system's data folders without its applications, for XDG_DATA_DIRS. A new pet opens the
 * companion's customize page on its first run; with no application registered for web
 * addresses, a pet under test opens nothing instead of starting the machine's browser on the
 * test display.
 */
export function dataDirsWithoutApplications() {
  if (systemDataWithoutApplications) return systemDataWithoutApplications;
  const folder = mkdtempSync(path.join(tmpdir(), "mipo-system-data-"));
  for (const entry of readdirSync("/usr/share")) {
    if (entry !== "applications")
      symlinkSync(path.join("/usr/share", entry), path.join(folder, entry));
  }
  mkdirSync(path.join(folder, "applications"));
  systemDataWithoutApplications = folder;
  return folder;
}

export async function startPet(env = {}, { placed = true } = {}) {
  const dataHome = env.XDG_DATA_HOME ?? mkdtempSync(path.join(tmpdir(), "mipo-data-"));
  const since = Date.now() - 1;
  const child = spawn(program, [], {
    stdio: ["ignore", "ignore", "pipe"],
    env: {
      ...process.env,
      XDG_DATA_DIRS: dataDirsWithoutApplications(),
      ...env,
      XDG_DATA_HOME: dataHome,
    },
  });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  const exited = new Promise((resolve) =>
    child.on("exit", (code, signal) => resolve({ code, signal, stderr })),
  );
  const id = await until(() => windowOf(child.pid), "the pet window");
  if (placed) await until(() => storedSince(dataHome, since), "the pet to place itself");
  return { child, exited, id, dataHome };
}
