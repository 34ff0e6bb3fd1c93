// The native modules' own tests (tests/native), which need this virtual display, its window
// manager and a session bus: foreground lookup, browser focus, opening addresses, pop-up menus
// and tray icons against real windows.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import path from "node:path";
import { startBus } from "./dbus.mjs";
import { buildDir } from "./x11.mjs";

const running = [];
after(() => running.forEach((c) => c.kill()));

test("the native modules pass their tests on the virtual display", async () => {
  const bus = await startBus();
  running.push(bus.child);
  const run = spawn(path.join(buildDir, "tests/native_tests"), [], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address },
  });
  let stdout = "";
  let stderr = "";
  run.stdout.on("data", (d) => (stdout += d));
  run.stderr.on("data", (d) => (stderr += d));
  const [code] = await once(run, "exit");
  assert.equal(code, 0, `${stdout}\n${stderr}`);
  assert.match(stdout, /\[  PASSED  \]/);
  assert.doesNotMatch(stdout, /SKIPPED/);
  // The modules log nothing, not even through GLib.
  assert.doesNotMatch(stderr, /WARNING|CRITICAL/);
});
