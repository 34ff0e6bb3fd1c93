// @vitest-environment happy-dom
import { render } from "preact";
import { act } from "preact/test-utils";
import { expect, it } from "vitest";
import type { Cell } from "../../behaviour/pet-root/pet-cells";
import type { PetState } from "../../behaviour/pet-state";
import { createHostApi } from "../../host/host-api";
import { createSimulatedHost } from "../../host/simulated-host";
import { TestRuntime } from "../../shared/test-runtime";
import type { GazeView } from "./gaze-tracker";
import { useGazeTracker } from "./use-gaze-tracker";

it("follows the state of the latest draw and reads the newest cell", async () => {
  const runtime = new TestRuntime();
  const host = createHostApi(createSimulatedHost());
  const container = document.createElement("div");
  let seen: GazeView | undefined;
  function Pet({ state, physicsActiveRef }: { state: PetState; physicsActiveRef: Cell<boolean> }) {
    seen = useGazeTracker(state, { host, physicsActiveRef, runtime });
    return null;
  }
  act(() => render(<Pet state="SLEEPING" physicsActiveRef={{ current: false }} />, container));
  expect(runtime.pendingTimers).toBe(0);
  act(() => render(<Pet state="IDLE" physicsActiveRef={{ current: false }} />, container));
  expect(runtime.pendingTimers).toBe(1);
  // A carry reported through a new cell: the next poll asks nothing and calls the pointer near.
  act(() => render(<Pet state="IDLE" physicsActiveRef={{ current: true }} />, container));
  await act(async () => {
    await new Promise((resolve) => setImmediate(resolve));
    runtime.advance(50);
  });
  expect(seen?.near).toBe(true);
  act(() => render(null, container));
  expect(runtime.pendingTimers).toBe(0);
});
