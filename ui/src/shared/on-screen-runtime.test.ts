import { describe, expect, it } from "vitest";
import { onScreenRuntime, type PageVisibility } from "./on-screen-runtime";
import { TestRuntime } from "./test-runtime";

class FakeVisibility implements PageVisibility {
  isHidden = false;
  listeners = new Set<() => void>();
  hidden = () => this.isHidden;
  onChange(listener: () => void) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
  set(hidden: boolean) {
    this.isHidden = hidden;
    for (const listener of [...this.listeners]) listener();
  }
}

/** A poll every 100 ms that counts its runs, started on the given runtime. */
function poll(runtime: ReturnType<typeof onScreenRuntime>) {
  const poll = { runs: 0 };
  const run = () => {
    poll.runs++;
    runtime.setTimeout(run, 100);
  };
  runtime.setTimeout(run, 100);
  return poll;
}

describe("onScreenRuntime", () => {
  it("holds a poll while the page is hidden and resumes it once when shown", () => {
    const runtime = new TestRuntime();
    const visibility = new FakeVisibility();
    const onScreen = onScreenRuntime(runtime, visibility);
    const counted = poll(onScreen);
    runtime.advance(1000);
    expect(counted.runs).toBe(10);

    visibility.set(true);
    runtime.advance(60_000);
    // The tick that fell due first waits; nothing else runs while hidden.
    expect(counted.runs).toBe(10);
    expect(visibility.listeners.size).toBe(1);

    visibility.set(false);
    expect(counted.runs).toBe(11);
    expect(visibility.listeners.size).toBe(0);
    runtime.advance(1000);
    expect(counted.runs).toBe(21);
  });

  it("drops a waiting timer that is cleared while hidden", () => {
    const runtime = new TestRuntime();
    const visibility = new FakeVisibility();
    const onScreen = onScreenRuntime(runtime, visibility);
    let ran = false;
    const id = onScreen.setTimeout(() => (ran = true), 50);
    visibility.set(true);
    runtime.advance(100);
    onScreen.clearTimeout(id);
    visibility.set(false);
    expect(ran).toBe(false);
  });

  it("ignores a visibility change that does not show the page", () => {
    const runtime = new TestRuntime();
    const visibility = new FakeVisibility();
    const onScreen = onScreenRuntime(runtime, visibility);
    const counted = poll(onScreen);
    visibility.set(true);
    runtime.advance(500);
    visibility.set(true);
    expect(counted.runs).toBe(0);
  });
});
