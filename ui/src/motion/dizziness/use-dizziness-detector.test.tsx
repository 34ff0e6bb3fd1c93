// @vitest-environment happy-dom
import { render } from "preact";
import { act } from "preact/test-utils";
import { expect, it } from "vitest";
import type { PetState } from "../../behaviour/pet-state";
import { createHostApi } from "../../host/host-api";
import { createSimulatedHost } from "../../host/simulated-host";
import type { DizzyPhase } from "../../presentation/figure/figure-inputs";
import { TestRuntime } from "../../shared/test-runtime";
import { useDizzinessDetector } from "./use-dizziness-detector";

it("plays a spell earned in circles, calls the newest callback and ends with sleep", async () => {
  const runtime = new TestRuntime();
  const sim = createSimulatedHost({ windowPosition: { x: 800, y: 400 } });
  const host = createHostApi(sim);
  const container = document.createElement("div");
  const carryingRef = { current: false };
  const busyRef = { current: false };
  const flushReleaseRef: { current: (() => void) | null } = { current: null };
  const calls: string[] = [];
  let phase: DizzyPhase | undefined;
  function Pet({ state, label }: { state: PetState; label: string }) {
    phase = useDizzinessDetector(state, {
      host,
      carryingRef,
      busyRef,
      flushReleaseRef,
      onDizzy: () => calls.push(label),
      runtime,
    });
    return null;
  }

  act(() => render(<Pet state="IDLE" label="first" />, container));
  expect(flushReleaseRef.current).toBeTypeOf("function");
  carryingRef.current = true;
  await act(async () => {
    for (let t = 50; t <= 4_000; t += 50) {
      const angle = (2 * Math.PI * t) / 1_000;
      sim.moveWindow({
        x: Math.round(800 + 50 * Math.cos(angle)),
        y: Math.round(400 + 50 * Math.sin(angle)),
      });
      runtime.advance(50);
      await new Promise((resolve) => setImmediate(resolve));
    }
  });
  expect(calls).toEqual(["first"]);
  act(() => render(<Pet state="IDLE" label="second" />, container));
  carryingRef.current = false;
  act(() => flushReleaseRef.current!());
  expect(phase).toBe("dizzy");
  expect(calls).toEqual(["first", "second"]);
  act(() => render(<Pet state="SLEEPING" label="second" />, container));
  expect(phase).toBe("none");
  expect(busyRef.current).toBe(false);
  act(() => render(null, container));
  expect(flushReleaseRef.current).toBeNull();
  expect(runtime.pendingTimers).toBe(0);
});
