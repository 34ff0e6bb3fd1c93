// A companion service that misbehaves on purpose, on the local service's address (the address a
// pet built without a service address talks to). It answers the loadout requests of one device
// in the mode the caller sets: well, or with 503, garbage, JSON nested a million deep, a 100 MB
// body, a body that trickles a byte a second, a connection reset, no answer at all, or a random
// mixture of these. It records when each of that device's requests arrived. The CORS preflight is
// always answered well, so that every hostile answer reaches the pet's own reading of the body.
import http from "node:http";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { settingsFile } from "./x11.mjs";

export const PORT = 3004;
const PET_ORIGIN = "mipo://localhost";
const JSON_TYPE = { "Content-Type": "application/json" };
const MEGABYTE = 1024 * 1024;

// A 100 MB answer is one JSON text, so a client that read it whole would also parse it whole.
const HUGE_BYTES = 100 * MEGABYTE;
const FILLER = Buffer.alloc(64 * 1024, "a");
const DEEP = Buffer.from("[".repeat(1_000_000) + "]".repeat(1_000_000));

/** Deterministic random numbers in [0, 1), so a failing mixture can be run again as it was. */
function mulberry32(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/**
 * Writes `bytes` of one JSON string, as fast as the client takes them and no faster, counting
 * what it wrote in `record.poured`.
 */
function pour(res, bytes, record) {
  res.writeHead(200, { ...JSON_TYPE, "Content-Length": String(bytes) });
  let left = bytes;
  const more = () => {
    while (left > 0 && !res.destroyed) {
      const size = Math.min(FILLER.length, left);
      const piece = Buffer.from(FILLER.subarray(0, size));
      if (left === bytes) piece[0] = 0x22; // the opening quote
      if (left === size) piece[size - 1] = 0x22; // the closing one
      left -= size;
      record.poured += size;
      if (!res.write(piece)) return void res.once("drain", more);
    }
    if (!res.destroyed) res.end();
  };
  more();
}

/** Sends a valid answer's first byte, then one more each second, until the client goes. */
function trickle(res, text) {
  res.writeHead(200, JSON_TYPE);
  let sent = 0;
  const next = () => {
    if (sent < text.length) res.write(text[sent++]);
  };
  next();
  const timer = setInterval(next, 1_000);
  res.on("close", () => clearInterval(timer));
}

/** The hostile modes, the mixture last. */
export const HOSTILE_MODES = [
  "503",
  "garbage",
  "reset",
  "deep",
  "huge",
  "trickle",
  "silent",
  "mixed",
];
const MIXED = HOSTILE_MODES.filter((mode) => mode !== "mixed");

// How each mode answers one loadout request. The nested answer goes without a declared length
// (chunked), the 100 MB one declares its length: the pet must stop reading either way.
const ANSWERS = {
  good: (res, service) => res.writeHead(200, JSON_TYPE).end(JSON.stringify(service.answer)),
  503: (res) => res.writeHead(503, { "Retry-After": "0" }).end("unavailable"),
  garbage: (res, service) => {
    const bytes = Buffer.alloc(1 + Math.floor(service.random() * 4096));
    for (let i = 0; i < bytes.length; i++) bytes[i] = Math.floor(service.random() * 256);
    res.writeHead(200, JSON_TYPE).end(bytes);
  },
  deep: (res) => res.writeHead(200, JSON_TYPE).end(DEEP),
  huge: (res, service, record) => pour(res, HUGE_BYTES, record),
  trickle: (res, service) => trickle(res, JSON.stringify(service.answer)),
  reset: (res) => res.socket.resetAndDestroy(),
  silent: () => {},
  mixed: (res, service, record) => {
    const mode = MIXED[Math.floor(service.random() * MIXED.length)];
    ANSWERS[mode](res, service, record);
  },
};

/** A linked device's answer with a loadout of hue `hue`, at the default size and form. */
export const goodAnswer = (hue, updatedAt) => ({
  linked: true,
  petName: "Bean",
  loadout: { hue, size: 1.05, form: "blob", updatedAt },
});

/**
 * A data folder for a pet with a fixed identity, placed away from the screen's edges and past its
 * first opening of the customize page, so it opens no page while the service fails.
 */
export function hostilePetData() {
  const identity = {
    deviceId: "mipo_" + "4b".repeat(16),
    deviceKey: "c3".repeat(32),
  };
  const dataHome = mkdtempSync(path.join(tmpdir(), "mipo-hostile-"));
  mkdirSync(path.dirname(settingsFile(dataHome)), { recursive: true });
  writeFileSync(
    settingsFile(dataHome),
    JSON.stringify({
      mipoDeviceId: identity.deviceId,
      mipoDeviceKey: identity.deviceKey,
      hasOpenedMipoOnce: true,
      windowPosition: { x: 400, y: 300 },
    }),
  );
  return { identity, dataHome };
}

/**
 * Starts the service for the device `identity`, answering `answer` well at first. The result's
 * `requests` lists that device's loadout requests as { at (performance.now()), mode, poured (the
 * bytes of a 100 MB answer written before the pet broke off) }.
 */
export async function startHostileService(identity, answer, { seed = 1 } = {}) {
  const service = {
    mode: "good",
    answer,
    requests: [],
    random: mulberry32(seed),
  };
  const loadoutPath = `/api/device/${identity.deviceId}/loadout`;
  const handle = (req, res) => {
    if (req.headers.origin === PET_ORIGIN) {
      res.setHeader("Access-Control-Allow-Origin", PET_ORIGIN);
      res.setHeader("Access-Control-Allow-Headers", "authorization");
      res.setHeader("Access-Control-Max-Age", "600");
    }
    if (req.method === "OPTIONS") return res.writeHead(204).end();
    const url = new URL(req.url, `http://localhost:${PORT}`);
    const mine =
      req.method === "GET" &&
      url.pathname === loadoutPath &&
      req.headers.authorization === `Bearer ${identity.deviceKey}`;
    if (!mine) return res.writeHead(404).end();
    const record = { at: performance.now(), mode: service.mode, poured: 0 };
    service.requests.push(record);
    ANSWERS[service.mode](res, service, record);
  };
  const servers = ["127.0.0.1", "::1"].map((host) => http.createServer(handle).listen(PORT, host));
  await Promise.all(
    servers.map(
      (server) =>
        new Promise((resolve, reject) => {
          server.once("listening", resolve);
          server.once("error", (error) =>
            reject(new Error(`the hostile service needs port ${PORT} free: ${error.message}`)),
          );
        }),
    ),
  );
  const closeConnections = () => servers.forEach((server) => server.closeAllConnections());
  /**
   * Switches to `mode` (with `next` as the good answer from now on). Connections the last mode
   * holds open are closed, as when a service restarts: a pet waiting on one learns of it at once.
   */
  service.setMode = (mode, next = service.answer) => {
    if (!(mode in ANSWERS)) throw new Error(`no mode ${mode}`);
    service.mode = mode;
    service.answer = next;
    closeConnections();
  };
  service.stop = () =>
    servers.forEach((server) => {
      server.close();
      server.closeAllConnections();
    });
  return service;
}
