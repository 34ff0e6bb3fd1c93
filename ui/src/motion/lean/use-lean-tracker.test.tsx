// @vitest-environment happy-dom
import { render } from "preact";
import { act } from "preact/test-utils";
import { expect, it } from "vitest";
import type { Cell } from "../../behaviour/pet-root/pet-cells";
import { createHostApi } from "../../host/host-api";
import { createSimulatedHost } from "../../host/simulated-host";
import type { Lean } from "../../presentation/figure/figure-inputs";
import { TestRuntime } from "../../shared/test-runtime";
import { useLeanTracker } from "./use-lean-tracker";

it("publishes the lean and skips polls while the newest capture cell is set", async () => {
  const runtime = new TestRuntime();
  // Far from the screen's centre, so the pet leans toward it.
  const sim = createSimulatedHost({ windowPosition: { x: 1700, y: 400 } });
  const host = createHostApi(sim);
  const container = document.createElement("div");
  let lean: Lean | undefined;
  function Pet({ capturingRef }: { capturingRef: Cell<boolean> }) {
    lean = useLeanTracker({ host, capturingRef, physicsActiveRef: { current: false }, runtime });
    return null;
  }
  const positionQueries = () => sim.calls.filter((c) => c.cmd === "window.outer_position").length;
  const run = (ms: number) =>
    act(async () => {
      for (let t = 0; t < ms; t += 50) {
        await new Promise((resolve) => setImmediate(resolve));
        runtime.advance(50);
      }
      await new Promise((resolve) => setImmediate(resolve));
    });

  act(() => render(<Pet capturingRef={{ current: false }} />, container));
  await run(1_000);
  expect(lean!.shiftX).toBeLessThan(-5);
  act(() => render(<Pet capturingRef={{ current: true }} />, container));
  const asked = positionQueries();
  await run(1_000);
  expect(positionQueries()).toBe(asked);
  act(() => render(null, container));
  expect(runtime.pendingTimers).toBe(0);
});
