// @vitest-environment happy-dom
import { h, render } from "preact";
import { act } from "preact/test-utils";
import { expect, it } from "vitest";
import { MoodDrives } from "./drives";
import { TestRuntime } from "../../shared/test-runtime";
import { useMoodEngine, type MoodEngineHandle } from "./use-mood-engine";

it("publishes the mood, calls the newest callbacks and stops with the component", () => {
  const runtime = new TestRuntime();
  const drives = new MoodDrives(runtime);
  const container = document.createElement("div");
  const calls: string[] = [];
  let handle: MoodEngineHandle | undefined;
  function Pet({ label }: { label: string }) {
    handle = useMoodEngine({
      runtime,
      drives,
      onAwakeClick: () => calls.push(`awake ${label}`),
      onSleep: () => calls.push(`sleep ${label}`),
    });
    return null;
  }
  act(() => render(h(Pet, { label: "first" }), container));
  const timers = runtime.pendingTimers;
  act(() => render(h(Pet, { label: "second" }), container));
  expect(runtime.pendingTimers).toBe(timers);
  act(() => handle!.pet());
  act(() => handle!.forcePokeSleep());
  expect(calls).toEqual(["awake second", "sleep second"]);
  expect(handle).toMatchObject({ state: "SLEEPING", sleepEyeStyle: "line" });
  act(() => runtime.advance(3_850));
  expect(handle!.state).toBe("IDLE");
  act(() => render(null, container));
  expect(runtime.pendingTimers).toBe(0);
});
