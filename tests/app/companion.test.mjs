// The companion link on the real program, against a stand-in service on the local service's
// address (the build's base address must be the local one, the default): the page's requests
// leave the private origin and come back through CORS, the customize page opens in the user's
// browser (a stand-in that records what it is given), and a loadout shows and is saved.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync } from "node:fs";
import { symlinkSync, writeFileSync } from "node:fs";
import http from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { geometry, pixel, readSettings, settingsFile, startPet, until } from "./x11.mjs";

const PORT = 3004;
const PET_ORIGIN = "mipo://localhost";

const cleanup = [];
after(() => cleanup.forEach((stop) => stop()));

/**
 * A stand-in for the companion service: answers the loadout requests of one device from `state`,
 * holds waiting ones until the state changes (at most 2 s), and lets only the pet's origin read
 * its answers. Any other pet that happens to ask is told 503, which opens nothing.
 */
async function startService(deviceId, deviceKey) {
  const service = { requests: [], state: { linked: false }, wake: new Set() };
  const handle = (req, res) => {
    const url = new URL(req.url, `http://localhost:${PORT}`);
    service.requests.push({
      method: req.method,
      path: url.pathname,
      search: url.search,
      origin: req.headers.origin,
      authorization: req.headers.authorization,
    });
    if (req.headers.origin === PET_ORIGIN) {
      res.setHeader("Access-Control-Allow-Origin", PET_ORIGIN);
      res.setHeader("Access-Control-Allow-Headers", "authorization");
    }
    if (req.method === "OPTIONS") return res.writeHead(204).end();
    const mine =
      url.pathname === `/api/device/${deviceId}/loadout` &&
      req.headers.authorization === `Bearer ${deviceKey}`;
    if (!mine) return res.writeHead(503).end();
    const answer = () =>
      res.setHeader("Content-Type", "application/json").end(JSON.stringify(service.state));
    if (url.searchParams.get("wait") !== "1") return answer();
    const wake = () => {
      clearTimeout(timer);
      service.wake.delete(wake);
      answer();
    };
    const timer = setTimeout(wake, 2_000);
    service.wake.add(wake);
  };
  const servers = ["127.0.0.1", "::1"].map((host) => http.createServer(handle).listen(PORT, host));
  const stop = () =>
    servers.forEach((server) => {
      server.close();
      server.closeAllConnections();
    });
  cleanup.push(stop);
  await Promise.all(
    servers.map(
      (server) =>
        new Promise((resolve, reject) => {
          server.once("listening", resolve);
          server.once("error", (error) =>
            reject(new Error(`the stand-in service needs port ${PORT} free: ${error.message}`)),
          );
        }),
    ),
  );
  service.set = (state) => {
    service.state = state;
    for (const wake of [...service.wake]) wake();
  };
  return service;
}

/**
 * The environment of a pet whose browser is a stand-in that writes each address it is given to
 * `opened`; the system's own applications are hidden so that no real browser starts.
 */
function browserEnvironment() {
  const root = mkdtempSync(path.join(tmpdir(), "mipo-companion-"));
  const opened = path.join(root, "opened.log");
  const browser = path.join(root, "stand-in-browser");
  const environment = path.join(root, "environment");
  writeFileSync(browser, `#!/bin/sh\nenv > '${environment}'\necho "$1" >> '${opened}'\n`);
  chmodSync(browser, 0o755);
  const dataHome = path.join(root, "data");
  mkdirSync(path.join(dataHome, "applications"), { recursive: true });
  writeFileSync(
    path.join(dataHome, "applications", "mipo-stand-in-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Stand-in browser\nExec=${browser} %u\n` +
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n",
  );
  mkdirSync(path.join(root, "config"));
  writeFileSync(
    path.join(root, "config", "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/http=mipo-stand-in-browser.desktop\n" +
      "x-scheme-handler/https=mipo-stand-in-browser.desktop\n",
  );
  const systemData = path.join(root, "system-data");
  mkdirSync(systemData);
  for (const entry of readdirSync("/usr/share")) {
    if (entry !== "applications")
      symlinkSync(path.join("/usr/share", entry), path.join(systemData, entry));
  }
  return {
    env: {
      XDG_DATA_HOME: dataHome,
      XDG_CONFIG_HOME: path.join(root, "config"),
      XDG_DATA_DIRS: systemData,
    },
    opened: () =>
      existsSync(opened) ? readFileSync(opened, "utf8").split("\n").filter(Boolean) : [],
    /** The names of the variables the stand-in last started with. */
    environment: () =>
      readFileSync(environment, "utf8")
        .split("\n")
        .map((line) => line.split("=")[0]),
  };
}

// Where the face lies in the window at a scale: the pet box is scaled about it.
const faceOf = (box, scale) => ({ x: box.x + 8 + 59 * scale, y: box.y + 8 + 78 * scale });

test("a first run opens the customize page, and a loadout shows at once and is saved", async () => {
  // Seeded with its identity, so the stand-in can tell this pet from any other; the key is stored
  // plain, as files from before its protection were, and the pet protects it when it reads it.
  const deviceId = "mipo_" + "5e".repeat(16);
  const deviceKey = "a7".repeat(32);
  const service = await startService(deviceId, deviceKey);
  const browser = browserEnvironment();
  const file = settingsFile(browser.env.XDG_DATA_HOME);
  mkdirSync(path.dirname(file), { recursive: true });
  // Placed away from the screen's edges, where growing would not push the pet off the screen.
  const seeded = {
    mipoDeviceId: deviceId,
    mipoDeviceKey: deviceKey,
    windowPosition: { x: 400, y: 300 },
  };
  writeFileSync(file, JSON.stringify(seeded));
  const started = await startPet(browser.env);
  cleanup.push(() => started.child.kill("SIGKILL"));

  // The first answer says not linked: the customize page opens with the identity, and the key
  // travelled as the bearer of a request that left the pet's private origin.
  const [page] = await until(
    () => browser.opened().length > 0 && browser.opened(),
    "the customize page",
    300,
  );
  assert.equal(page, `http://localhost:3004/customize?device=${deviceId}&key=${deviceKey}`);
  // The browser has the user's environment, without what the pet sets for its own engine.
  const names = browser.environment();
  assert.ok(names.includes("XDG_DATA_HOME"), "the stand-in wrote its environment");
  const tunings = [
    "LP_NUM_THREADS",
    "JSC_useDFGJIT",
    "WEBKIT_SKIA_ENABLE_CPU_RENDERING",
    "JSC_useGenerationalGC",
    "GLIBC_TUNABLES",
  ];
  for (const tuning of tunings)
    assert.ok(!names.includes(tuning), `the browser inherited ${tuning}`);
  const get = service.requests.find(
    (request) => request.method === "GET" && request.path.includes(deviceId),
  );
  assert.deepEqual(get, {
    method: "GET",
    path: `/api/device/${deviceId}/loadout`,
    search: "",
    origin: PET_ORIGIN,
    authorization: `Bearer ${deviceKey}`,
  });
  await until(
    () => readSettings(started.dataHome)?.hasOpenedMipoOnce === true,
    "the first-open flag",
  );

  const before = geometry(started.id);
  service.set({
    linked: true,
    petName: "Bean",
    loadout: { hue: 200, size: 2, form: "wings", updatedAt: 5 },
  });
  await until(
    () => {
      const settings = readSettings(started.dataHome);
      return (
        settings?.petSize === 1.35 &&
        settings.petForm === "blob" &&
        settings.petHue === 200 &&
        settings
      );
    },
    "the loadout to be saved",
    300,
  );
  // The key stays protected at rest, whatever the pet saves.
  assert.notEqual(readSettings(started.dataHome).mipoDeviceKey, deviceKey);
  // The window grows around the pet, whose face keeps its place on the screen.
  // The window is resized and moved in two steps; it is read once it has stopped changing.
  let last = before;
  const grown = await until(() => {
    const box = geometry(started.id);
    const settled = box.width > before.width && JSON.stringify(box) === JSON.stringify(last);
    last = box;
    return settled && box;
  }, "the window to grow and settle");
  const [faceBefore, faceAfter] = [faceOf(before, 1.05), faceOf(grown, 1.35)];
  assert.ok(Math.abs(faceAfter.x - faceBefore.x) <= 1, `face x ${faceBefore.x} → ${faceAfter.x}`);
  assert.ok(Math.abs(faceAfter.y - faceBefore.y) <= 1, `face y ${faceBefore.y} → ${faceAfter.y}`);
  // The pet drawn pink at the start takes the loadout's hue on its body.
  const blue = await until(() => {
    const [r, g, b] = pixel(grown.x + 8 + 62 * 1.35, grown.y + 8 + 82 * 1.35);
    return b > r + 40 && b > 150 && [r, g, b];
  }, "a blue pet");
  assert.ok(blue);

  // From then on the pet waits for a newer loadout, and opens no page by itself again.
  await until(
    () => service.requests.some((request) => request.search === "?wait=1&since=5&timeout=9000"),
    "a waiting request",
  );
  assert.equal(browser.opened().length, 1);
  started.child.kill();
  await started.exited;
});
