// What the companion benches share: the local service's address, the built mipo-site, and
// folders that are removed when the bench ends.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import net from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import readline from "node:readline";
import { setTimeout as sleep } from "node:timers/promises";
import { buildDir, settingsFile } from "../../tests/app/x11.mjs";

/** The port of the local service, which the program's build asks for unless it names another. */
export const LOCAL_SERVICE_PORT = 3004;

const folders = [];
process.on("exit", () =>
  folders.forEach((folder) => rmSync(folder, { recursive: true, force: true })),
);

/** A new folder under the system's temporary one, removed when the bench ends. */
export function tempFolder(prefix) {
  const folder = mkdtempSync(path.join(tmpdir(), prefix));
  folders.push(folder);
  return folder;
}

function canListen(port, host) {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.once("error", () => resolve(false));
    server.listen(port, host, () => server.close(() => resolve(true)));
  });
}

/**
 * Waits until nothing listens on `port` on either loopback address: the program's tests use the
 * local service's port too, and may run beside the bench.
 */
/**
 * A data folder whose settings file already holds the device's identity and says the customize
 * page was opened once, so that a pet started on it asks the service at once and opens nothing.
 */
export function linkedDataHome(prefix, deviceId, deviceKey) {
  const dataHome = tempFolder(prefix);
  const file = settingsFile(dataHome);
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(
    file,
    JSON.stringify({
      mipoDeviceId: deviceId,
      mipoDeviceKey: deviceKey,
      hasOpenedMipoOnce: true,
      windowPosition: { x: 400, y: 300 },
    }),
  );
  return dataHome;
}

/** Saves a loadout of the given hue for the device, as the companion page does. */
export async function saveLoadout(port, deviceId, deviceKey, hue) {
  const response = await fetch(`http://127.0.0.1:${port}/api/device/${deviceId}/loadout`, {
    method: "PUT",
    headers: {
      Authorization: `Bearer ${deviceKey}`,
      "Content-Type": "application/json",
    },
    body: JSON.stringify({ hue, size: 1, form: "blob" }),
  });
  if (!response.ok) throw new Error(`saving the loadout answered ${response.status}`);
  await response.arrayBuffer();
}

export async function waitForFreePort(port, seconds = 120) {
  for (let waited = 0; waited < seconds; waited++) {
    if ((await canListen(port, "127.0.0.1")) && (await canListen(port, "::1"))) return;
    if (waited === 0) console.log(`  (waiting for port ${port} to be free)`);
    await sleep(1000);
  }
  throw new Error(`port ${port} stayed in use for ${seconds} s`);
}

/** Starts the built mipo-site on a data folder of its own; resolves once it listens. */
export async function startSite({ port = 0, options = [] } = {}) {
  const site = spawn(
    path.join(buildDir, "mipo-site"),
    ["--port", String(port), "--data", tempFolder("mipo-site-bench-"), ...options],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  const exited = once(site, "exit");
  const started = await Promise.race([
    once(readline.createInterface({ input: site.stdout }), "line"),
    exited.then(() => new Error(`mipo-site ended as it started (exit ${site.exitCode})`)),
    once(site, "error").then(([error]) => error),
  ]);
  if (started instanceof Error) throw started;
  return {
    child: site,
    pid: site.pid,
    port: Number(/:(\d+)$/.exec(started[0])[1]),
    async stop() {
      site.kill("SIGTERM");
      await exited;
    },
  };
}
