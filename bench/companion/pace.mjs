// How many loadout requests a pet sends each second to a service that answers at once (one that
// never holds a request), with the pause between requests and without it.
// - Without the pause: the pet's own LoadoutSync (ui/src/companion/loadout-sync), loaded in Node
//   through Vite, on a clock that reads a whole pause later at every answer. The pause it keeps
//   before the next request is what is left of the pause after the answer came, so with that
//   clock it is always 0: the loop the pet ran before the pause was added.
// - With the pause: the same LoadoutSync on the real clock, and the real program on the virtual
//   display against the stand-in on the service's local address.
// Usage: node bench/companion/pace.mjs [seconds]   (DISPLAY must name a running X display)
import { fork } from "node:child_process";
import { once } from "node:events";
import { createRequire } from "node:module";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { root, startPet, until } from "../../tests/app/x11.mjs";
import { LOCAL_SERVICE_PORT, linkedDataHome, waitForFreePort } from "./local-service.mjs";

const seconds = Number(process.argv[2] ?? 10);
const ui = path.join(root, "ui");
const deviceId = "mipo_" + "be".repeat(16);
const deviceKey = "c3".repeat(32);

/** The stand-in service in a process of its own; `counts()` asks it what it has answered. */
async function startInstantService(port) {
  const child = fork(
    path.join(import.meta.dirname, "instant-service.mjs"),
    [String(port), deviceId],
    {
      stdio: ["ignore", "inherit", "inherit", "ipc"],
    },
  );
  const [started] = await once(child, "message");
  if (started.error) throw new Error(started.error);
  return {
    port: started.port,
    async counts() {
      child.send("counts");
      const [message] = await once(child, "message");
      return message.counts;
    },
    async stop() {
      child.send("stop");
      await once(child, "exit");
    },
  };
}

/** Requests (and preflights) the service answers over `seconds`, once the first has come. */
async function rate(service) {
  await until(async () => (await service.counts()).loadoutRequests > 0, "the first request", 300);
  const first = await service.counts();
  const started = performance.now();
  await sleep(seconds * 1000);
  const last = await service.counts();
  const elapsed = (performance.now() - started) / 1000;
  const requests = last.loadoutRequests - first.loadoutRequests;
  return {
    perSecond: requests / elapsed,
    requests,
    preflights: last.preflights - first.preflights,
    elapsed,
  };
}

/** The pet's LoadoutSync, compiled from its TypeScript source by the UI's own Vite. */
async function loadLoadoutSync() {
  const require = createRequire(path.join(ui, "package.json"));
  const { runnerImport } = await import(require.resolve("vite"));
  const { module } = await runnerImport(
    path.join(ui, "src/companion/loadout-sync/loadout-sync.ts"),
    { root: ui, configFile: false, logLevel: "error" },
  );
  return module;
}

/** Runs a LoadoutSync in this process against `service` and measures it. */
async function syncInNode({ LoadoutSync, RETRY_DELAY_MS }, service, paced) {
  const settings = new Map([
    ["mipoDeviceId", deviceId],
    ["mipoDeviceKey", deviceKey],
    ["hasOpenedMipoOnce", true],
  ]);
  let skipped = 0;
  const sync = new LoadoutSync({
    runtime: {
      // Without the pause every read lies a whole pause after the one before, so each answer
      // seems to have taken the whole pause and nothing of it is left to wait.
      now: paced ? () => performance.now() : () => performance.now() + (skipped += RETRY_DELAY_MS),
      setTimeout: (callback, ms) => setTimeout(callback, ms),
      clearTimeout: (id) => clearTimeout(id),
    },
    wallClock: () => Date.now(),
    fetch: (url, init) => fetch(url, init),
    settings: {
      get: async (key) => settings.get(key) ?? null,
      set: async (key, value) => void settings.set(key, value),
    },
    identity: { getOrCreate: async () => ({ deviceId, deviceKey }) },
    opener: {
      host: { openExternalUrl: async () => undefined },
      openWindow: () => undefined,
    },
    saveSize: async () => undefined,
    baseAddress: `http://localhost:${service.port}`,
    onLoadout: () => undefined,
  });
  sync.mount();
  try {
    return await rate(service);
  } finally {
    sync.unmount();
  }
}

/** The real program against the stand-in on the local service's address. */
async function realProgram(service) {
  const dataHome = linkedDataHome("mipo-pace-data-", deviceId, deviceKey);
  const pet = await startPet({ XDG_DATA_HOME: dataHome });
  try {
    return await rate(service);
  } finally {
    pet.child.kill();
    await pet.exited;
  }
}

const line = (label, result) =>
  console.log(
    `${label.padEnd(46)} ${result.perSecond.toFixed(1).padStart(8)} /s` +
      `  (${result.requests} in ${result.elapsed.toFixed(1)} s` +
      (result.preflights > 0 ? `, and preflights: ${result.preflights}` : "") +
      ")",
  );

/** Runs `measure` against a stand-in of its own, so that each figure counts its own pet alone. */
async function withInstantService(port, measure) {
  const service = await startInstantService(port);
  try {
    return await measure(service);
  } finally {
    await service.stop();
  }
}

const loadoutSync = await loadLoadoutSync();
console.log("loadout requests to a service that answers at once (linked, loadout unchanged):");
line(
  "  without the pause, LoadoutSync in Node",
  await withInstantService(0, (service) => syncInNode(loadoutSync, service, false)),
);
line(
  "  with the pause, LoadoutSync in Node",
  await withInstantService(0, (service) => syncInNode(loadoutSync, service, true)),
);
await waitForFreePort(LOCAL_SERVICE_PORT);
line(
  "  with the pause, the program on the display",
  await withInstantService(LOCAL_SERVICE_PORT, realProgram),
);
console.log(
  `  (the pause: at least ${loadoutSync.RETRY_DELAY_MS} ms from one request to the next;`,
);
console.log(
  "  without it: the pet's LoadoutSync from ui/src, in Node, on a clock by which every answer",
);
console.log("  takes the whole pause, so none of it is left to wait)");
