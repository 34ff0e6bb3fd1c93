import { describe, expect, it } from "vitest";
import { MoodDrives } from "../mood/drives";
import { TestRuntime } from "../../shared/test-runtime";
import { TouchReactions, type TouchView } from "./touch-reactions";
import { createWallBumpGate } from "./wall-bump-gate";

const FRAME = TestRuntime.FRAME_MS;
const TAP_GAP_MS = 300;

function setup() {
  const runtime = new TestRuntime();
  let pokeSleepRequests = 0;
  let onPokeSleep = () => {};
  // The first poke-sleep threshold is drawn at creation.
  runtime.queueDraws(0.5);
  const touch = new TouchReactions({
    runtime,
    frames: runtime,
    onRequestPokeSleep: () => {
      pokeSleepRequests++;
      onPokeSleep();
    },
  });
  touch.mount();
  const tap = () => {
    touch.handleAwakeClick();
    runtime.advance(TAP_GAP_MS);
  };
  /** Runs `callback` inside every later poke-sleep request, as the mood engine does. */
  const whenPokeSleep = (callback: () => void) => {
    onPokeSleep = callback;
  };
  return { runtime, touch, tap, whenPokeSleep, requests: () => pokeSleepRequests };
}

/** Starts an annoyance whose first anger threshold is 11 and poke-sleep threshold 10. */
function annoyed() {
  const context = setup();
  context.runtime.queueDraws(0.1, 0, 0);
  context.tap();
  expect(context.touch.view.annoyLevel).toBe(1);
  return context;
}

const resting: TouchView = {
  bopping: false,
  eyeLevel: 0,
  annoyLevel: 0,
  clickAngry: false,
  coolingFromAngry: false,
  calming: false,
  calmingFrom: "none",
};

describe("an awake tap", () => {
  it.each([
    { draw: 0, eyeLevel: 1, annoyLevel: 0 },
    { draw: 0.0699, eyeLevel: 1, annoyLevel: 0 },
    { draw: 0.07, eyeLevel: 0, annoyLevel: 1 },
    { draw: 0.1399, eyeLevel: 0, annoyLevel: 1 },
    { draw: 0.14, eyeLevel: 0, annoyLevel: 0 },
    { draw: 0.9999, eyeLevel: 0, annoyLevel: 0 },
  ])("with the draw $draw gives eye level $eyeLevel, annoy level $annoyLevel", (row) => {
    const { runtime, touch } = setup();
    runtime.queueDraws(row.draw);
    touch.handleAwakeClick();
    expect(touch.view).toMatchObject({ eyeLevel: row.eyeLevel, annoyLevel: row.annoyLevel });
  });

  it("bops for 280 ms from the next frame, and a second bop replays it", () => {
    const { runtime, touch } = setup();
    runtime.queueDraws(0.5);
    touch.handleAwakeClick();
    expect(touch.view.bopping).toBe(false);
    runtime.advance(FRAME);
    expect(touch.view.bopping).toBe(true);
    runtime.advance(100);
    touch.bop();
    expect(touch.view.bopping).toBe(false);
    runtime.advance(FRAME);
    expect(touch.view.bopping).toBe(true);
    runtime.advance(279);
    expect(touch.view.bopping).toBe(true);
    runtime.advance(1);
    expect(touch.view).toEqual(resting);
    expect(runtime.pendingTimers).toBe(0);
  });
});

describe("the eyes reaction", () => {
  it("reaches level 5 on the fourth tap after it started and stays there", () => {
    const { runtime, touch, tap } = setup();
    runtime.queueDraws(0);
    tap();
    const levels = [];
    for (let i = 0; i < 6; i++) {
      tap();
      levels.push(touch.view.eyeLevel);
    }
    expect(levels).toEqual([2, 3, 4, 5, 5, 5]);
  });

  it("calms down after the last tap, keeping the old level for one frame", () => {
    const { runtime, touch } = setup();
    // Start the eyes reaction, then a calm-down of 4,000 ms.
    runtime.queueDraws(0, 0);
    touch.handleAwakeClick();
    runtime.advance(4_000);
    expect(touch.view).toMatchObject({ calming: true, calmingFrom: "eyes", eyeLevel: 1 });
    runtime.advance(FRAME);
    expect(touch.view).toMatchObject({ calming: true, calmingFrom: "eyes", eyeLevel: 0 });
    runtime.advance(700 - FRAME);
    expect(touch.view).toEqual(resting);
    expect(runtime.pendingTimers).toBe(0);
  });
});

describe("annoyance", () => {
  it("flashes angry on the tenth tap after the start with a threshold of 11", () => {
    const { touch, tap } = annoyed();
    const seen = [];
    for (let i = 1; i <= 10; i++) {
      tap();
      seen.push([touch.view.annoyLevel, touch.view.clickAngry]);
    }
    expect(seen).toEqual([
      [2, false],
      [3, false],
      [4, false],
      [5, false],
      [5, false],
      [5, false],
      [5, false],
      [5, false],
      [5, false],
      [5, true],
    ]);
  });

  it("keeps the flash through taps, cools down, and flashes again at the new threshold", () => {
    const { runtime, touch, tap } = annoyed();
    for (let i = 0; i < 9; i++) tap();
    // Tenth tap: the flash lasts 900 ms; one more tap lands inside it, raising the hit count
    // to 12, so that the next threshold (12 + 11) needs eleven more taps. The draws are the
    // flash, the calm-downs of both taps and the hits added at the end of the flash.
    runtime.queueDraws(0, 0.5, 0.5, 0);
    touch.handleAwakeClick();
    runtime.advance(TAP_GAP_MS);
    tap();
    expect(touch.view.clickAngry).toBe(true);
    runtime.advance(899 - 2 * TAP_GAP_MS);
    expect(touch.view).toMatchObject({ clickAngry: true, coolingFromAngry: false });
    runtime.advance(1);
    expect(touch.view).toMatchObject({ clickAngry: false, coolingFromAngry: true });
    runtime.advance(599);
    expect(touch.view.coolingFromAngry).toBe(true);
    runtime.advance(1);
    expect(touch.view.coolingFromAngry).toBe(false);
    for (let i = 0; i < 10; i++) tap();
    expect(touch.view.clickAngry).toBe(false);
    tap();
    expect(touch.view.clickAngry).toBe(true);
  });

  /** Brings an annoyed pet to the end of its second flash, which lasts 900 ms. */
  function fedUp(pokeSleepDraw: number, calmDownDraw: number) {
    const context = annoyed();
    const { runtime, touch, tap } = context;
    for (let i = 0; i < 9; i++) tap();
    runtime.queueDraws(0, 0, 0);
    touch.handleAwakeClick();
    runtime.advance(900);
    expect(touch.view.coolingFromAngry).toBe(true);
    for (let i = 0; i < 10; i++) tap();
    runtime.queueDraws(0, 0, pokeSleepDraw, calmDownDraw);
    touch.handleAwakeClick();
    expect(touch.view.clickAngry).toBe(true);
    runtime.advance(900);
    expect(touch.view).toMatchObject({ clickAngry: false, coolingFromAngry: true });
    return context;
  }

  it("asks for a poke sleep 4,000 to 5,000 ms after the second flash when left alone", () => {
    const { runtime, requests } = fedUp(0.5, 0.9999);
    runtime.advance(4_999);
    expect(requests()).toBe(0);
    runtime.advance(1);
    expect(requests()).toBe(1);
  });

  it("asks for a poke sleep on the tap that reaches the poke-sleep threshold", () => {
    // A threshold of 16 taps.
    const { touch, tap, requests } = fedUp(0.9999, 0.5);
    for (let i = 0; i < 15; i++) tap();
    expect(requests()).toBe(0);
    expect(touch.view).toMatchObject({ annoyLevel: 5, clickAngry: false });
    tap();
    expect(requests()).toBe(1);
  });

  it("plays no bop after the fed-up tap whose poke sleep resets the reactions", () => {
    // A threshold of 10 taps. The sleep the tap asks for resets the reactions at once, while
    // the tap's own bop is still waiting for its frame.
    const { runtime, touch, tap, whenPokeSleep, requests } = fedUp(0, 0.5);
    for (let i = 0; i < 9; i++) tap();
    whenPokeSleep(() => touch.reset());
    touch.handleAwakeClick();
    expect(requests()).toBe(1);
    expect(touch.view).toEqual(resting);
    runtime.advance(FRAME);
    expect(touch.view).toEqual(resting);
    expect(runtime.pendingTimers).toBe(0);
  });

  it("calms down from an annoyance after the last tap", () => {
    const { runtime, touch } = annoyed();
    // The calm-down drew 4,500 ms at the tap, 300 ms ago.
    runtime.advance(4_199);
    expect(touch.view).toMatchObject({ calming: false, annoyLevel: 1 });
    runtime.advance(1);
    expect(touch.view).toMatchObject({ calming: true, calmingFrom: "annoy" });
    runtime.advance(700);
    expect(touch.view).toEqual(resting);
  });

  it("is cleared at once by a reset during a flash, with no calming after", () => {
    const { runtime, touch, tap, requests } = annoyed();
    for (let i = 0; i < 10; i++) tap();
    expect(touch.view.clickAngry).toBe(true);
    touch.reset();
    expect(touch.view).toEqual(resting);
    runtime.advance(10_000);
    expect(touch.view).toEqual(resting);
    expect(requests()).toBe(0);
    expect(runtime.pendingTimers).toBe(0);
  });

  it.each([
    { name: "a bop waiting for its frame", start: (touch: TouchReactions) => touch.bop() },
    {
      name: "a calming waiting for its frame",
      start: (touch: TouchReactions, runtime: TestRuntime) => {
        // The eyes reaction and a calm-down of 4,000 ms, after which calming starts.
        runtime.queueDraws(0, 0);
        touch.handleAwakeClick();
        runtime.advance(4_000);
        expect(touch.view).toMatchObject({ calming: true, eyeLevel: 1 });
      },
    },
  ])("leaves nothing to play after a reset during $name", ({ start }) => {
    const { runtime, touch } = setup();
    start(touch, runtime);
    touch.reset();
    expect(runtime.pendingTimers).toBe(0);
    runtime.advance(1_000);
    expect(touch.view).toEqual(resting);
  });

  it("starts afresh after a reset", () => {
    const { runtime, touch } = annoyed();
    touch.reset();
    runtime.queueDraws(0.5);
    touch.handleAwakeClick();
    expect(touch.view.annoyLevel).toBe(0);
  });
});

describe("wall bumps", () => {
  it.each([
    {
      name: "calm pet, draw 0.4",
      start: "calm",
      draw: 0.4,
      result: false,
      annoyLevel: 0,
      eyeLevel: 0,
    },
    {
      name: "calm pet, draw 0.39",
      start: "calm",
      draw: 0.39,
      result: true,
      annoyLevel: 3,
      eyeLevel: 0,
    },
    {
      name: "eyes reaction, draw 0.39",
      start: "eyes",
      draw: 0.39,
      result: true,
      annoyLevel: 3,
      eyeLevel: 0,
    },
    {
      name: "eyes reaction, draw 0.4",
      start: "eyes",
      draw: 0.4,
      result: false,
      annoyLevel: 0,
      eyeLevel: 1,
    },
    {
      name: "annoyance, draw 0.39",
      start: "annoy",
      draw: 0.39,
      result: true,
      annoyLevel: 1,
      eyeLevel: 0,
    },
    {
      name: "annoyance, draw 0.9",
      start: "annoy",
      draw: 0.9,
      result: true,
      annoyLevel: 1,
      eyeLevel: 0,
    },
  ])("$name", ({ start, draw, result, annoyLevel, eyeLevel }) => {
    const { runtime, touch } = setup();
    if (start !== "calm") {
      // The start draw, the thresholds of an annoyance, and the calm-down.
      runtime.queueDraws(...(start === "eyes" ? [0, 0.5] : [0.1, 0.5, 0.5, 0.5]));
      touch.handleAwakeClick();
    }
    runtime.queueDraws(draw);
    expect(touch.handleWallBump()).toBe(result);
    expect(touch.view).toMatchObject({ annoyLevel, eyeLevel });
  });

  it("annoys for 1,000 to 2,000 ms and then calms down", () => {
    const { runtime, touch } = setup();
    runtime.queueDraws(0, 0.5, 0.9999);
    touch.handleWallBump();
    runtime.advance(1_999);
    expect(touch.view).toMatchObject({ annoyLevel: 3, calming: false });
    runtime.advance(1);
    expect(touch.view).toMatchObject({ calming: true, calmingFrom: "annoy", annoyLevel: 3 });
    runtime.advance(FRAME);
    expect(touch.view.annoyLevel).toBe(0);
  });

  it("turns into an ordinary annoyance when a tap follows", () => {
    const { runtime, touch } = setup();
    runtime.queueDraws(0, 0.5, 0);
    touch.handleWallBump();
    touch.handleAwakeClick();
    expect(touch.view.annoyLevel).toBe(4);
    // The tap drew an ordinary calm-down of 4,500 ms.
    runtime.advance(4_499);
    expect(touch.view.calming).toBe(false);
    runtime.advance(1);
    expect(touch.view.calming).toBe(true);
  });
});

describe("the wall-bump gate", () => {
  it.each([
    { busy: true, dizzyPhase: "none", passes: false },
    { busy: false, dizzyPhase: "dizzy", passes: false },
    { busy: false, dizzyPhase: "shake", passes: false },
    { busy: false, dizzyPhase: "none", passes: true },
  ] as const)("busy $busy, dizzy phase $dizzyPhase", ({ busy, dizzyPhase, passes }) => {
    const { runtime, touch } = setup();
    const drives = new MoodDrives(runtime);
    const gate = createWallBumpGate({
      busyRef: { current: busy },
      dizzyPhaseRef: { current: dizzyPhase },
      applyWallBump: drives.applyWallBump,
      handleWallBump: touch.handleWallBump,
    });
    runtime.queueDraws(0);
    expect(gate()).toBe(passes);
    expect(drives.values.grumpy).toBeCloseTo(passes ? 0.27 : 0.05, 9);
    expect(touch.view.annoyLevel).toBe(passes ? 3 : 0);
  });
});

it("stops every timer and frame on unmount", () => {
  const { runtime, touch, tap } = annoyed();
  for (let i = 0; i < 10; i++) tap();
  touch.bop();
  touch.unmount();
  expect(runtime.pendingTimers).toBe(0);
});
