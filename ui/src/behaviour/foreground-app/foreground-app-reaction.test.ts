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
  it("asks at mount and every 700 ms without waiting for answers", () => {
    const { runtime, host } = setup();
    expect(host.calls).toHaveLength(1);
    runtime.advance(699);
    expect(host.calls).toHaveLength(1);
    runtime.advance(1);
    expect(host.calls).toHaveLength(2);
    runtime.advance(1_400);
    expect(host.calls).toHaveLength(4);
  });

  it.each([
    { order: [0, 1], app: browser },
    { order: [1, 0], app: editor },
  ])("keeps the answer that completes last (order $order)", async ({ order, app }) => {
    const { runtime, host, reaction } = setup();
    runtime.advance(700);
    const answers = [editor, browser];
    for (const index of order) {
      host.calls[index]!.resolve(answers[index]!);
      await settle();
    }
    expect(reaction.view.app).toBe(app);
  });

  it("keeps the last application through empty answers and failures", async () => {
    const { runtime, host, reaction, changes } = setup();
    host.calls[0]!.resolve(editor);
    await settle();
    expect(changes()).toBe(1);
    runtime.advance(2_100);
    host.calls[1]!.resolve(null);
    host.calls[2]!.reject(new Error("lookup failed"));
    host.calls[3]!.resolve({ ...editor });
    await settle();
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
