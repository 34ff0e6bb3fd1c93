import { describe, expect, it } from "vitest";
import type { ForegroundApp } from "../../host/host-types";
import { TestRuntime } from "../../shared/test-runtime";
import {
  ForegroundAppReaction,
  shownForegroundApp,
  type ForegroundAppHost,
} from "./foreground-app-reaction";

const editor: ForegroundApp = { name: "Editor", iconDataUrl: "data:image/png;base64,AAAA" };
const browser: ForegroundApp = { name: "Browser", iconDataUrl: "data:image/png;base64,BBBB" };

interface PendingCall {
  resolve(app: ForegroundApp | null): void;
  reject(error: unknown): void;
}

/** A host whose answers the test hands out, in any order. */
class ScriptedHost implements ForegroundAppHost {
  readonly calls: PendingCall[] = [];

  getForegroundApp(): Promise<ForegroundApp | null> {
    return new Promise((resolve, reject) => this.calls.push({ resolve, reject }));
  }
}

async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) await Promise.resolve();
}

function setup(firstDelayDraw = 0.5) {
  const runtime = new TestRuntime();
  const host = new ScriptedHost();
  runtime.queueDraws(firstDelayDraw);
  const reaction = new ForegroundAppReaction({ runtime, host });
  let changes = 0;
  reaction.subscribe(() => changes++);
  reaction.mount();
  return { runtime, host, reaction, changes: () => changes };
}

describe("foreground-app polling", () => {
  it("asks at mount and every 700 ms while each lookup answers in time", async () => {
    const { runtime, host } = setup();
    expect(host.calls).toHaveLength(1);
    host.calls[0]!.resolve(editor);
    await settle();
    runtime.advance(699);
    expect(host.calls).toHaveLength(1);
    runtime.advance(1);
    expect(host.calls).toHaveLength(2);
    host.calls[1]!.resolve(editor);
    await settle();
    runtime.advance(700);
    expect(host.calls).toHaveLength(3);
  });

  it.each([
    { name: "an application", end: (call: PendingCall) => call.resolve(browser) },
    { name: "nothing", end: (call: PendingCall) => call.resolve(null) },
    { name: "a failure", end: (call: PendingCall) => call.reject(new Error("lookup failed")) },
  ])("keeps one lookup in flight, skipping ticks until it ends with $name", async ({ end }) => {
    const { runtime, host } = setup();
    runtime.advance(700 * 5);
    expect(host.calls).toHaveLength(1);
    end(host.calls[0]!);
    await settle();
    runtime.advance(699);
    expect(host.calls).toHaveLength(1);
    runtime.advance(1);
    expect(host.calls).toHaveLength(2);
    runtime.advance(700 * 5);
    expect(host.calls).toHaveLength(2);
  });

  it("applies each answer in the order the lookups were made", async () => {
    const { runtime, host, reaction } = setup();
    host.calls[0]!.resolve(editor);
    await settle();
    expect(reaction.view.app).toBe(editor);
    runtime.advance(700);
    host.calls[1]!.resolve(browser);
    await settle();
    expect(reaction.view.app).toBe(browser);
  });

  it("keeps the last application through empty answers and failures", async () => {
    const { runtime, host, reaction, changes } = setup();
    host.calls[0]!.resolve(editor);
    await settle();
    expect(changes()).toBe(1);
    const later: ((call: PendingCall) => void)[] = [
      (call) => call.resolve(null),
      (call) => call.reject(new Error("lookup failed")),
      (call) => call.resolve({ ...editor }),
    ];
    for (const answer of later) {
      runtime.advance(700);
      answer(host.calls.at(-1)!);
      await settle();
    }
    expect(host.calls).toHaveLength(4);
    expect(reaction.view.app).toBe(editor);
    expect(changes()).toBe(1);
  });

  it("survives a host that throws instead of answering", () => {
    const runtime = new TestRuntime();
    let calls = 0;
    const reaction = new ForegroundAppReaction({
      runtime,
      host: {
        getForegroundApp: () => {
          calls++;
          throw new Error("no bridge");
        },
      },
    });
    reaction.mount();
    runtime.advance(1_400);
    expect(calls).toBe(3);
  });

  it("lets a lookup left from before a remount hold the new polls, and drops its answer", async () => {
    const { host, reaction, runtime } = setup();
    reaction.unmount();
    runtime.queueDraws(0.5);
    reaction.mount();
    runtime.advance(1_400);
    expect(host.calls).toHaveLength(1);
    host.calls[0]!.resolve(editor);
    await settle();
    expect(reaction.view.app).toBeNull();
    runtime.advance(700);
    expect(host.calls).toHaveLength(2);
    host.calls[1]!.resolve(browser);
    await settle();
    expect(reaction.view.app).toBe(browser);
  });

  it("drops answers that arrive after unmount and stops every timer", async () => {
    const { host, reaction, runtime } = setup();
    reaction.unmount();
    expect(runtime.pendingTimers).toBe(0);
    host.calls[0]!.resolve(editor);
    await settle();
    expect(reaction.view.app).toBeNull();
    runtime.advance(10_000);
    expect(host.calls).toHaveLength(1);
  });
});

describe("visibility draws", () => {
  it("stays hidden 2,000 to 8,000 ms, then draws every 22,000 to 50,000 ms", () => {
    const { runtime, reaction } = setup(0);
    runtime.queueDraws(0.1499, 0.99999);
    runtime.advance(1_999);
    expect(reaction.view.shown).toBe(false);
    runtime.advance(1);
    expect(reaction.view.shown).toBe(true);
    runtime.queueDraws(0.15, 0);
    runtime.advance(49_999);
    expect(reaction.view.shown).toBe(true);
    runtime.advance(1);
    expect(reaction.view.shown).toBe(false);
    runtime.queueDraws(0.01);
    runtime.advance(22_000);
    expect(reaction.view.shown).toBe(true);
  });
});

describe("the icon shown", () => {
  it.each([
    { app: editor, shown: true, state: "IDLE", result: editor },
    { app: editor, shown: true, state: "ANGRY", result: editor },
    { app: editor, shown: true, state: "SLEEPING", result: null },
    { app: editor, shown: false, state: "IDLE", result: null },
    { app: null, shown: true, state: "IDLE", result: null },
  ] as const)("app $app.name, shown $shown, in $state", ({ app, shown, state, result }) => {
    expect(shownForegroundApp({ app, shown }, state)).toBe(result);
  });
});
