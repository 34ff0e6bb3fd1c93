// The native modules' own tests (tests/native), which need this virtual display and its window
// manager: foreground lookup, browser focus and opening addresses against real windows.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import path from "node:path";
import { buildDir } from "./x11.mjs";

test("the native modules pass their tests on the virtual display", () => {
  const run = spawnSync(path.join(buildDir, "tests/native_tests"), [], { encoding: "utf8" });
  assert.equal(run.status, 0, `${run.stdout}\n${run.stderr}`);
  assert.match(run.stdout, /\[  PASSED  \]/);
  assert.doesNotMatch(run.stdout, /SKIPPED/);
});
