// @vitest-environment happy-dom
import { h, render } from "preact";
import { act } from "preact/test-utils";
import { expect, it } from "vitest";
import { TestRuntime } from "../../shared/test-runtime";
import { useTouchReactions, type TouchReactionsHandle } from "./use-touch-reactions";

it("publishes the reactions and sends the poke-sleep request to the newest callback", () => {
  const runtime = new TestRuntime();
  const container = document.createElement("div");
  const requests: string[] = [];
  let handle: TouchReactionsHandle | undefined;
  function Pet({ label }: { label: string }) {
    handle = useTouchReactions({
      runtime,
      frames: runtime,
      onRequestPokeSleep: () => requests.push(label),
    });
    return null;
  }
  act(() => render(h(Pet, { label: "first" }), container));
  act(() => render(h(Pet, { label: "second" }), container));
  // An annoyance whose every draw is the lowest: the flashes come on the 10th and 21st
  // taps after it, and the pet is fed up after the second.
  runtime.fallbackDraw = 0;
  runtime.queueDraws(0.1);
  act(() => handle!.handleAwakeClick());
  expect(handle!.annoyLevel).toBe(1);
  act(() => runtime.advance(16));
  expect(handle!.bopping).toBe(true);
  for (let i = 0; i < 21; i++) {
    act(() => handle!.handleAwakeClick());
    act(() => runtime.advance(1_300));
  }
  act(() => runtime.advance(5_000));
  expect(requests).toEqual(["second"]);
  act(() => handle!.reset());
  expect(handle!.annoyLevel).toBe(0);
  act(() => render(null, container));
  expect(runtime.pendingTimers).toBe(0);
});
