// @vitest-environment happy-dom
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, expect, it } from "vitest";
import { resetLayoutModelForTests } from "../../behaviour/layout/layout";
import type { Cell } from "../../behaviour/pet-root/pet-cells";
import { createHostApi } from "../../host/host-api";
import { createSimulatedHost } from "../../host/simulated-host";
import { createSettingsStore } from "../../settings/settings-store";
import { TestRuntime } from "../../shared/test-runtime";
import { createPlacement } from "../placement/placement";
import { useOnScreenKeeper } from "./use-on-screen-keeper";

afterEach(() => {
  resetLayoutModelForTests();
});

it("checks while mounted and reads the newest carry cell", async () => {
  const runtime = new TestRuntime();
  // Far beyond the only monitor's right edge.
  const sim = createSimulatedHost({ windowPosition: { x: 3_000, y: 400 } });
  const host = createHostApi(sim);
  const placement = createPlacement(host, createSettingsStore(host));
  const container = document.createElement("div");
  function Pet({ carryingRef }: { carryingRef: Cell<boolean> }) {
    useOnScreenKeeper({ host, placement, carryingRef, runtime });
    return null;
  }
  const settle = () => act(() => new Promise<void>((resolve) => setImmediate(resolve)));

  act(() => render(<Pet carryingRef={{ current: true }} />, container));
  await settle();
  expect(sim.window.position).toEqual({ x: 3_000, y: 400 });
  act(() => render(<Pet carryingRef={{ current: false }} />, container));
  act(() => runtime.advance(5_000));
  await settle();
  expect(sim.window.position.x).toBeLessThan(1_920);
  act(() => render(null, container));
  expect(runtime.pendingTimers).toBe(0);
});
