import { describe, expect, it } from "vitest";
import { PollClock } from "./poll-clock";
import { TestRuntime } from "./test-runtime";
import { TimerSlot } from "./timer-slot";

/** A poll that re-arms itself on the clock and records when it ran. */
function poll(clock: PollClock, runtime: TestRuntime, log: string[], name: string) {
  const slot = new TimerSlot(clock);
  const run = () => {
    slot.start(50, run);
    log.push(`${name}@${runtime.now()}`);
  };
  return { start: () => slot.start(50, run), stop: () => slot.cancel() };
}

describe("poll clock", () => {
  it("runs polls started at different moments on the same ticks, one interval apart", () => {
    const runtime = new TestRuntime();
    const clock = new PollClock(runtime, 50);
    const log: string[] = [];
    poll(clock, runtime, log, "a").start();
    runtime.advance(20);
    poll(clock, runtime, log, "b").start();
    runtime.advance(130);
    expect(log).toEqual(["a@50", "b@50", "a@100", "b@100", "a@150", "b@150"]);
    // One runtime timer carries every poll of the next tick.
    expect(runtime.pendingTimers).toBe(1);
  });

  it("stops ticking when its last poll stops, and keeps its grid when polls come back", () => {
    const runtime = new TestRuntime();
    const clock = new PollClock(runtime, 50);
    const log: string[] = [];
    const a = poll(clock, runtime, log, "a");
    a.start();
    runtime.advance(60);
    a.stop();
    expect(runtime.pendingTimers).toBe(0);
    runtime.advance(1_000);
    a.start();
    runtime.advance(100);
    expect(log).toEqual(["a@50", "a@1100", "a@1150"]);
  });

  it("leaves timers of other lengths to the runtime", () => {
    const runtime = new TestRuntime();
    const clock = new PollClock(runtime, 50);
    const fired: number[] = [];
    const id = clock.setTimeout(() => fired.push(runtime.now()), 380);
    clock.setTimeout(() => fired.push(runtime.now()), 30);
    runtime.advance(40);
    clock.clearTimeout(id);
    runtime.advance(1_000);
    expect(fired).toEqual([30]);
  });

  it("runs the rest of a tick when one poll throws", () => {
    const runtime = new TestRuntime();
    const clock = new PollClock(runtime, 50);
    const ran: string[] = [];
    const quiet = console.error;
    console.error = () => {};
    try {
      clock.setTimeout(() => {
        throw new Error("broken poll");
      }, 50);
      clock.setTimeout(() => ran.push("second"), 50);
      runtime.advance(50);
    } finally {
      console.error = quiet;
    }
    expect(ran).toEqual(["second"]);
  });
});
