import { describe, expect, it } from "vitest";
import type { PetState } from "../pet-state";
import { MoodDrives } from "./drives";
import { MoodEngine, type MoodView } from "./mood-engine";
import { TestRuntime } from "../../shared/test-runtime";

interface SetupOptions {
  initialState?: PetState;
  overPet?: boolean;
  nearCursor?: boolean;
  /** Draws used while the engine is created and mounted. */
  mountDraws?: number[];
}

function setup({
  initialState,
  overPet = false,
  nearCursor = false,
  mountDraws = [],
}: SetupOptions = {}) {
  const runtime = new TestRuntime();
  const drives = new MoodDrives(runtime);
  const calls = { awakeClicks: 0, pokeSleepTaps: 0, sleepsFrom: [] as PetState[] };
  runtime.queueDraws(...mountDraws);
  const engine: MoodEngine = new MoodEngine({
    runtime,
    drives,
    initialState,
    overPetRef: { current: overPet },
    nearCursorRef: { current: nearCursor },
    onAwakeClick: () => calls.awakeClicks++,
    onPokeSleepTap: () => calls.pokeSleepTaps++,
    onSleep: () => calls.sleepsFrom.push(engine.view.state),
  });
  engine.mount();
  expect(runtime.unusedDraws).toBe(0);
  const history: { at: number; view: MoodView }[] = [];
  engine.subscribe((view) => history.push({ at: runtime.now(), view }));
  return { runtime, drives, engine, calls, history };
}

describe("mood engine", () => {
  it("starts in the given mood with sleep details only when asleep", () => {
    expect(setup().engine.view).toEqual({
      state: "IDLE",
      sleepEyeStyle: null,
      wakeEyePhase: "none",
      wakeReaction: "none",
      wakePeekEye: null,
    });
    const asleep = setup({ initialState: "SLEEPING", mountDraws: [0.7, 0.5] }).engine.view;
    expect(asleep.state).toBe("SLEEPING");
    expect(asleep.sleepEyeStyle).toBe("line");
  });

  it("moves on when the first mood's duration runs out", () => {
    // 25,000 ms of IDLE, then the pick lands on the last candidate.
    const { runtime, engine } = setup({ mountDraws: [0] });
    runtime.queueDraws(0.9999);
    runtime.advance(24_999);
    expect(engine.view.state).toBe("IDLE");
    runtime.advance(1);
    expect(engine.view.state).toBe("CURIOUS");
  });

  it.each([
    { name: "a short first mood", durationDraw: 0, tapAt: 20_000 },
    { name: "a long first mood", durationDraw: 0.9999, tapAt: 5_000 },
  ])(
    "picks anew exactly 10,000 ms after a tap on an awake pet ($name)",
    ({ durationDraw, tapAt }) => {
      const { runtime, engine, calls } = setup({ mountDraws: [durationDraw] });
      runtime.advance(tapAt);
      engine.pet();
      expect(calls.awakeClicks).toBe(1);
      runtime.queueDraws(0.9999);
      runtime.advance(9_999);
      expect(engine.view.state).toBe("IDLE");
      expect(runtime.unusedDraws).toBe(1);
      runtime.advance(1);
      expect(engine.view.state).toBe("CURIOUS");
    },
  );

  it("brings an awake pet in another mood back to IDLE on a tap", () => {
    const { runtime, engine, calls } = setup({ initialState: "HAPPY" });
    runtime.advance(100);
    engine.pet();
    expect(engine.view.state).toBe("IDLE");
    expect(calls.awakeClicks).toBe(1);
  });

  describe("a tap on a naturally sleeping pet", () => {
    // With grumpy at 0.05 the angry chance is 0.2675 and each other reaction gets a third
    // of the rest: the bounds lie at 0.2675, 0.51167 and 0.75583.
    it.each([
      { draw: 0, state: "ANGRY", reaction: "angry" },
      { draw: 0.2674, state: "ANGRY", reaction: "angry" },
      { draw: 0.2675, state: "IDLE", reaction: "annoyed" },
      { draw: 0.5116, state: "IDLE", reaction: "annoyed" },
      { draw: 0.5117, state: "IDLE", reaction: "sleepy" },
      { draw: 0.7558, state: "IDLE", reaction: "sleepy" },
      { draw: 0.7559, state: "SLEEPING", reaction: "peek" },
    ])("with the draw $draw wakes $reaction", ({ draw, state, reaction }) => {
      const { runtime, engine, calls } = setup({ initialState: "SLEEPING", mountDraws: [0, 0] });
      runtime.queueDraws(draw);
      engine.pet();
      expect(engine.view.state).toBe(state);
      expect(engine.view.wakeReaction).toBe(reaction);
      expect(engine.view.wakePeekEye === null).toBe(reaction !== "peek");
      expect(calls.awakeClicks).toBe(0);
    });

    it("raises the angry chance with grumpiness", () => {
      const { runtime, drives, engine } = setup({ initialState: "SLEEPING", mountDraws: [0, 0] });
      drives.values.grumpy = 1;
      runtime.queueDraws(0.599);
      engine.pet();
      expect(engine.view.state).toBe("ANGRY");
    });

    it("stays angry 900 to 1,200 ms despite the hold, then idles with grumpy down 0.25", () => {
      const { runtime, drives, engine } = setup({ initialState: "SLEEPING", mountDraws: [0, 0] });
      drives.values.grumpy = 0.6;
      runtime.queueDraws(0, 0.9999);
      engine.pet();
      // The angry wake adds 0.18 and the tap takes 0.08.
      expect(drives.values.grumpy).toBeCloseTo(0.7, 9);
      runtime.advance(1_199);
      expect(engine.view.state).toBe("ANGRY");
      expect(engine.view.wakeReaction).toBe("angry");
      runtime.advance(1);
      expect(engine.view.state).toBe("IDLE");
      expect(engine.view.wakeReaction).toBe("none");
      // 1.2 s of drift before the pick, then the cost of leaving the anger.
      expect(drives.values.grumpy).toBeCloseTo(0.7 - 1.2 / 70 - 0.25, 9);
      // The tap's hold still keeps the pet idle until 10,000 ms.
      runtime.queueDraws(0.9999);
      runtime.advance(8_799);
      expect(engine.view.state).toBe("IDLE");
      runtime.advance(1);
      expect(engine.view.state).toBe("CURIOUS");
    });

    it("clears a timed reaction after its time", () => {
      const { runtime, engine } = setup({ initialState: "SLEEPING", mountDraws: [0, 0] });
      runtime.queueDraws(0.6, 0);
      engine.pet();
      expect(engine.view.wakeReaction).toBe("sleepy");
      runtime.advance(1_799);
      expect(engine.view.wakeReaction).toBe("sleepy");
      runtime.advance(1);
      expect(engine.view.wakeReaction).toBe("none");
      expect(engine.view.state).toBe("IDLE");
    });

    it("lets a peeking pet sleep on until 10 s after the tap", () => {
      const { runtime, engine } = setup({ initialState: "SLEEPING", mountDraws: [0, 0] });
      runtime.queueDraws(0.9, 0.7, 0.9999);
      engine.pet();
      expect(engine.view).toMatchObject({ wakeReaction: "peek", wakePeekEye: "right" });
      runtime.advance(3_000);
      expect(engine.view).toMatchObject({
        state: "SLEEPING",
        wakeReaction: "none",
        wakePeekEye: null,
      });
      runtime.queueDraws(0);
      runtime.advance(6_999);
      expect(engine.view.state).toBe("SLEEPING");
      runtime.advance(1);
      expect(engine.view.state).toBe("IDLE");
    });

    it("wakes a peeking pet on a second tap as an awake tap", () => {
      const { runtime, engine, calls } = setup({ initialState: "SLEEPING", mountDraws: [0, 0] });
      runtime.queueDraws(0.9, 0.2, 0);
      engine.pet();
      runtime.advance(1_000);
      engine.pet();
      expect(engine.view).toMatchObject({ state: "IDLE", wakeReaction: "none", wakePeekEye: null });
      expect(calls.awakeClicks).toBe(1);
    });
  });

  describe("poke sleep", () => {
    it("keeps the pet asleep through taps and wakes it 3,850 ms after the last", () => {
      const { runtime, engine, calls, history } = setup();
      runtime.advance(1_000);
      engine.forcePokeSleep();
      expect(calls.sleepsFrom).toEqual(["IDLE"]);
      expect(engine.view).toMatchObject({
        state: "SLEEPING",
        sleepEyeStyle: "line",
        wakeEyePhase: "none",
      });
      for (let tap = 1; tap <= 5; tap++) {
        runtime.advance(2_000);
        engine.pet();
      }
      expect(calls.pokeSleepTaps).toBe(5);
      expect(calls.awakeClicks).toBe(0);
      const lastTap = runtime.now();
      runtime.advance(5_000);
      const changes = history
        .filter(({ at }) => at > lastTap)
        .map(({ at, view }) => [at - lastTap, view.state, view.wakeEyePhase]);
      expect(changes).toEqual([
        [2_500, "SLEEPING", "left"],
        [3_500, "SLEEPING", "both"],
        [3_850, "SLEEPING", "none"],
        [3_850, "IDLE", "none"],
      ]);
      expect(history.every(({ at, view }) => at >= lastTap || view.state === "SLEEPING")).toBe(
        true,
      );
    });

    it("wakes into IDLE 3,850 ms after the forced sleep without taps, through the hold", () => {
      const { runtime, engine } = setup();
      engine.forcePokeSleep();
      runtime.advance(3_849);
      expect(engine.view.state).toBe("SLEEPING");
      runtime.advance(1);
      expect(engine.view.state).toBe("IDLE");
      // The hold of the forced sleep runs to 10,000 ms.
      runtime.queueDraws(0.9999);
      runtime.advance(6_149);
      expect(engine.view.state).toBe("IDLE");
      runtime.advance(1);
      expect(engine.view.state).toBe("CURIOUS");
    });

    it("stops the wake sequence when the pet is set to another mood", () => {
      const { runtime, engine } = setup();
      engine.forcePokeSleep();
      runtime.advance(3_000);
      expect(engine.view.wakeEyePhase).toBe("left");
      engine.setState("HEARTS");
      expect(engine.view).toMatchObject({
        state: "HEARTS",
        wakeEyePhase: "none",
        sleepEyeStyle: null,
      });
      runtime.advance(2_000);
      expect(engine.view.state).toBe("HEARTS");
    });
  });

  describe("entering a mood", () => {
    it.each([
      { from: "IDLE", to: "LOOK_AROUND", change: { curious: -0.2 } },
      { from: "LOOK_AROUND", to: "LOOK_AROUND", change: {} },
      { from: "HAPPY", to: "SLEEPING", change: { tired: 0.06 - 0.5, lonely: 0.04 } },
      { from: "SLEEPING", to: "SLEEPING", change: {} },
      { from: "ANGRY", to: "IDLE", change: { grumpy: -0.25 } },
      { from: "ANGRY", to: "HEARTS", change: { grumpy: -0.25, lonely: -0.28 } },
      { from: "ANGRY", to: "ANGRY", change: {} },
    ] as const)("from $from to $to", ({ from, to, change }) => {
      const { engine, drives, calls } = setup({ initialState: from });
      Object.assign(drives.values, {
        tired: 0.5,
        lonely: 0.5,
        playful: 0.5,
        grumpy: 0.5,
        curious: 0.5,
      });
      const before = { ...drives.values };
      engine.setState(to);
      const expected = { ...before };
      for (const [name, delta] of Object.entries(change)) {
        expected[name as keyof typeof before] += delta;
      }
      for (const [name, value] of Object.entries(expected)) {
        expect(drives.values[name as keyof typeof before], name).toBeCloseTo(value, 9);
      }
      expect(engine.view.state).toBe(to);
      expect(calls.sleepsFrom).toEqual(to === "SLEEPING" ? [from] : []);
    });

    it("sets tired to exactly 0.06 on falling asleep, whatever it was", () => {
      const { engine, drives } = setup();
      drives.values.tired = 0.93;
      engine.setState("SLEEPING");
      expect(drives.values.tired).toBe(0.06);
    });

    it("draws a new duration when the same mood is entered again", () => {
      const { runtime, engine } = setup({ initialState: "LOOK_AROUND", mountDraws: [0.9999] });
      runtime.advance(4_000);
      runtime.queueDraws(0);
      engine.setState("LOOK_AROUND");
      runtime.queueDraws(0.9999);
      runtime.advance(4_999);
      expect(engine.view.state).toBe("LOOK_AROUND");
      runtime.advance(1);
      expect(engine.view.state).toBe("CURIOUS");
    });
  });

  it("lets the drives drift every 4,000 ms from mount", () => {
    const { runtime, drives } = setup();
    runtime.advance(3_999);
    expect(drives.lastDriveUpdate).toBe(0);
    runtime.advance(1);
    expect(drives.lastDriveUpdate).toBe(4_000);
    runtime.advance(4_000);
    expect(drives.lastDriveUpdate).toBe(8_000);
  });

  it("stops every timer on unmount", () => {
    const { runtime, engine, history } = setup({ initialState: "SLEEPING", mountDraws: [0, 0] });
    runtime.queueDraws(0.9, 0.2, 0);
    engine.pet();
    engine.unmount();
    expect(runtime.pendingTimers).toBe(0);
    const seen = history.length;
    runtime.advance(200_000);
    expect(history).toHaveLength(seen);
  });
});
