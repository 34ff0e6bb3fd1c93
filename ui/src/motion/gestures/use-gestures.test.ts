import { h, render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, expect, it } from "vitest";
import { applySize, resetLayoutModelForTests } from "../../behaviour/layout/layout";
import { createHostApi } from "../../host/host-api";
import { createSimulatedHost } from "../../host/simulated-host";
import { createSettingsStore } from "../../settings/settings-store";
import { TestRuntime } from "../../shared/test-runtime";
import { createPlacement } from "../placement/placement";
import { useGestures, type GesturesHandle } from "./use-gestures";

afterEach(() => resetLayoutModelForTests());

function everythingAnswered(): Promise<void> {
  return new Promise((resolve) => setImmediate(resolve));
}

it("hands presses to the newest callbacks, redraws with the motion and stops when unmounted", async () => {
  applySize(1);
  const runtime = new TestRuntime();
  const sim = createSimulatedHost({
    windowPosition: { x: 500, y: 300 },
    cursor: { x: 560, y: 360 },
  });
  const api = createHostApi(sim);
  const placement = createPlacement(api, createSettingsStore(api));
  const container = document.createElement("div");
  const body = document.createElement("div");
  const calls: string[] = [];
  let handle: GesturesHandle | undefined;
  function Pet({ label }: { label: string }) {
    handle = useGestures({
      host: api,
      placement,
      runtime,
      frames: runtime,
      onTap: () => calls.push(`tap ${label}`),
      onLongPet: () => calls.push(`long pet ${label}`),
    });
    return null;
  }
  const event = (clientX: number) => ({
    button: 0,
    pointerId: 1,
    clientX,
    clientY: 60,
    currentTarget: body,
  });

  act(() => render(h(Pet, { label: "first" }), container));
  act(() => handle!.onPointerDown(event(60)));
  runtime.queueDraws(0);
  // A redraw with new callbacks in the middle of a hold restarts no long-pet timer.
  act(() => runtime.advance(2_000));
  act(() => render(h(Pet, { label: "second" }), container));
  act(() => runtime.advance(800));
  expect(calls).toEqual(["long pet second"]);
  act(() => handle!.onPointerUp(event(60)));
  act(() => handle!.onPointerDown(event(60)));
  act(() => handle!.onPointerUp(event(60)));
  expect(calls).toEqual(["long pet second", "tap second"]);

  // A carry redraws the holder with the motion and the cells follow it.
  act(() => handle!.onPointerDown(event(60)));
  sim.cursor = { x: 570, y: 360 };
  act(() => handle!.onPointerMove(event(70)));
  await act(everythingAnswered);
  expect(handle!.carryingRef.current).toBe(true);
  sim.cursor = { x: 800, y: 360 };
  for (let i = 0; i < 3; i++) {
    act(() => runtime.advance(TestRuntime.FRAME_MS));
    await act(everythingAnswered);
  }
  expect(handle!.motion.carrying).toBe(true);
  expect(handle!.motion.tipDeg).toBeLessThan(0);

  act(() => render(null, container));
  expect(runtime.pendingTimers).toBe(0);
});
