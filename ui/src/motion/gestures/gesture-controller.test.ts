import { afterEach, describe, expect, it } from "vitest";
import { applySize, resetLayoutModelForTests } from "../../behaviour/layout/layout";
import { createHostApi } from "../../host/host-api";
import type { Monitor, Point } from "../../host/host-types";
import { createSimulatedHost } from "../../host/simulated-host";
import { REST_MOTION, type Motion } from "../../presentation/figure/figure-inputs";
import { createSettingsStore, SETTINGS_FILE } from "../../settings/settings-store";
import { TestRuntime } from "../../shared/test-runtime";
import { createPlacement } from "../placement/placement";
import { GestureController, type GestureControllerOptions } from "./gesture-controller";

const FRAME = TestRuntime.FRAME_MS;
const FULL_HD: Monitor = {
  name: "main",
  position: { x: 0, y: 0 },
  size: { width: 1920, height: 1080 },
  scaleFactor: 1,
};
// Where the press lands in the window, and so where the pet is held while carried.
const GRAB = { x: 60, y: 60 };

afterEach(() => {
  resetLayoutModelForTests();
});

/** Lets every request the simulated host can answer now be answered, and their callers go on. */
function everythingAnswered(): Promise<void> {
  return new Promise((resolve) => setImmediate(resolve));
}

interface SetUpOptions {
  monitors?: Monitor[];
  window?: Point;
  scale?: number;
  options?: Partial<GestureControllerOptions>;
}

/**
 * A controller on a fake clock against the simulated host, with one pet body to press. The
 * pointer is moved by setting the simulated cursor; events carry client positions, which the
 * controller reads only to tell a carry from a tap.
 */
function setUp({
  monitors = [FULL_HD],
  window = { x: 1_000, y: 400 },
  scale = 1,
  options = {},
}: SetUpOptions = {}) {
  applySize(scale);
  const runtime = new TestRuntime();
  const sim = createSimulatedHost({ monitors, windowPosition: window });
  const api = createHostApi(sim);
  const placement = createPlacement(api, createSettingsStore(api));
  // Each wall bump reported: when, and how many motion records had been published by then.
  const seen = {
    taps: 0,
    longPets: 0,
    carryEnds: 0,
    bumps: [] as number[],
    bumpRecords: [] as number[],
  };
  let answerBumps = false;
  const motions: Motion[] = [];
  const controller = new GestureController({
    runtime,
    frames: runtime,
    host: api,
    placement,
    onTap: () => seen.taps++,
    onLongPet: () => seen.longPets++,
    onCarryEnd: () => seen.carryEnds++,
    onWallBump: () => {
      seen.bumps.push(runtime.now());
      seen.bumpRecords.push(motions.length);
      return answerBumps;
    },
    ...options,
  });
  controller.subscribe((view) => motions.push(view.motion));
  controller.mount();
  const body = document.createElement("div");
  document.body.append(body);
  let client = { ...GRAB };

  const event = (pointerId: number, button = 0) => ({
    button,
    pointerId,
    clientX: client.x,
    clientY: client.y,
    currentTarget: body,
  });
  /** Puts the pointer at a client position; the screen cursor moves with it. */
  const pointTo = (x: number, y: number) => {
    const { position, scaleFactor } = sim.window;
    sim.cursor = { x: position.x + x * scaleFactor, y: position.y + y * scaleFactor };
    client = { x, y };
  };
  const frames = async (count: number) => {
    for (let i = 0; i < count; i++) {
      runtime.advance(FRAME);
      await everythingAnswered();
    }
  };
  const pet = {
    runtime,
    sim,
    controller,
    seen,
    motions,
    answerBumps: (answer: boolean) => {
      answerBumps = answer;
    },
    frames,
    press(pointerId = 1, button = 0) {
      pointTo(GRAB.x, GRAB.y);
      controller.onPointerDown(event(pointerId, button));
    },
    async move(dx: number, dy: number, pointerId = 1) {
      sim.cursor = { x: sim.cursor.x + dx, y: sim.cursor.y + dy };
      client = { x: client.x + dx, y: client.y + dy };
      controller.onPointerMove(event(pointerId));
      await everythingAnswered();
    },
    /** Moves the screen cursor only, as the pointer does between two frames of a carry. */
    cursorBy(dx: number, dy: number) {
      sim.cursor = { x: sim.cursor.x + dx, y: sim.cursor.y + dy };
    },
    async release(pointerId = 1) {
      controller.onPointerUp(event(pointerId));
      await everythingAnswered();
    },
    async cancel(pointerId = 1) {
      controller.onPointerCancel(event(pointerId));
      await everythingAnswered();
    },
    /** Presses and drags past the threshold so that a carry starts. */
    async startCarry() {
      pet.press();
      await pet.move(10, 0);
    },
    /** A quick flick: the pointer jumps `dx` ahead, two frames follow it, then the release. */
    async flick(dx: number, dy = 0) {
      await pet.startCarry();
      pet.cursorBy(dx, dy);
      await frames(2);
      await pet.release();
    },
    /** Runs frames until the window stands at the right edge of a 1920 px wide screen. */
    async untilRightEdge() {
      for (let i = 0; i < 100 && sim.window.position.x < 1_796; i++) await frames(1);
      expect(sim.window.position.x).toBe(1_796);
    },
    /** Runs frames until the flight has ended. */
    async untilSettled(limit = 400) {
      for (let i = 0; i < limit && controller.physicsActiveRef.current; i++) await frames(1);
      expect(controller.physicsActiveRef.current).toBe(false);
    },
    cells: () => ({
      capturing: controller.capturingRef.current,
      carrying: controller.carryingRef.current,
      physicsActive: controller.physicsActiveRef.current,
    }),
    moves: () => sim.calls.filter((call) => call.cmd === "window.set_position").length,
    saved: () => sim.files.get(SETTINGS_FILE)?.windowPosition as Point | undefined,
    windowAt: () => ({ ...sim.window.position }),
  };
  return pet;
}

describe("a tap", () => {
  it("is a press and a release 300 ms apart without moving", async () => {
    const pet = setUp();
    pet.runtime.queueDraws(0);
    pet.press();
    expect(pet.cells()).toEqual({ capturing: true, carrying: false, physicsActive: false });
    pet.runtime.advance(300);
    await pet.release();
    expect(pet.seen.taps).toBe(1);
    expect(pet.seen.longPets).toBe(0);
    expect(pet.cells()).toEqual({ capturing: false, carrying: false, physicsActive: false });
    // No long-pet timer is left behind, and nothing moved.
    pet.runtime.advance(10_000);
    expect(pet.seen.longPets).toBe(0);
    expect(pet.runtime.unusedDraws).toBe(1);
    expect(pet.moves()).toBe(0);
  });

  it.each([
    { name: "a secondary button press", press: { pointerId: 1, button: 2 }, release: 1, taps: 0 },
    {
      name: "the release of another pointer",
      press: { pointerId: 1, button: 0 },
      release: 2,
      taps: 0,
    },
  ])("is not given by $name", async ({ press, release, taps }) => {
    const pet = setUp();
    pet.press(press.pointerId, press.button);
    await pet.release(release);
    expect(pet.seen.taps).toBe(taps);
  });

  it("is not given when the press is cancelled", async () => {
    const pet = setUp();
    pet.press();
    await pet.cancel();
    expect(pet.seen.taps).toBe(0);
    expect(pet.cells().capturing).toBe(false);
  });
});

describe("long petting", () => {
  it("checks at 2,800 ms, then every 1,400 ms, calling with probability 0.4", async () => {
    const pet = setUp();
    pet.press();
    pet.runtime.queueDraws(0.39, 0.4, 0.1, 0.99);
    pet.runtime.advance(2_799);
    expect(pet.runtime.unusedDraws).toBe(4);
    pet.runtime.advance(1);
    expect([pet.seen.longPets, pet.runtime.unusedDraws]).toEqual([1, 3]);
    pet.runtime.advance(1_399);
    expect(pet.runtime.unusedDraws).toBe(3);
    pet.runtime.advance(1);
    expect([pet.seen.longPets, pet.runtime.unusedDraws]).toEqual([1, 2]);
    pet.runtime.advance(1_400);
    expect([pet.seen.longPets, pet.runtime.unusedDraws]).toEqual([2, 1]);
    pet.runtime.advance(1_400);
    expect([pet.seen.longPets, pet.runtime.unusedDraws]).toEqual([2, 0]);

    // A press held this long is no tap, and the checks end with it.
    await pet.release();
    expect(pet.seen.taps).toBe(0);
    expect(pet.cells().capturing).toBe(false);
    pet.runtime.queueDraws(0);
    pet.runtime.advance(10_000);
    expect(pet.seen.longPets).toBe(2);
  });

  it("gives no tap for a press released exactly at 2,800 ms", async () => {
    const pet = setUp();
    pet.press();
    pet.runtime.advance(2_800);
    await pet.release();
    expect(pet.seen.taps).toBe(0);
  });

  it("stops once the press becomes a drag", async () => {
    const pet = setUp();
    pet.press();
    pet.runtime.advance(2_000);
    await pet.move(10, 0);
    pet.runtime.queueDraws(0, 0, 0);
    pet.runtime.advance(5_000);
    expect(pet.seen.longPets).toBe(0);
  });
});

describe("the drag threshold", () => {
  it.each([
    { scale: 1, dx: 5, dy: 0, carries: false },
    { scale: 1, dx: 6, dy: 0, carries: true },
    { scale: 1, dx: 3.6, dy: 4.8, carries: true },
    { scale: 1.35, dx: 8, dy: 0, carries: false },
    { scale: 1.35, dx: 0, dy: -8.1, carries: true },
  ])(
    "at scale $scale a move by ($dx, $dy) carries: $carries",
    async ({ scale, dx, dy, carries }) => {
      const pet = setUp({ scale });
      pet.press();
      await pet.move(dx, dy);
      expect(pet.cells().carrying).toBe(carries);
      await pet.release();
      // A press that became a drag is no tap, even when it was released at once.
      expect(pet.seen.taps).toBe(carries ? 0 : 1);
    },
  );

  it("ignores the moves of another pointer", async () => {
    const pet = setUp();
    pet.press(1);
    await pet.move(40, 0, 2);
    expect(pet.cells()).toEqual({ capturing: true, carrying: false, physicsActive: false });
    await pet.cancel(2);
    expect(pet.cells().capturing).toBe(true);
    await pet.release(1);
    expect(pet.seen.taps).toBe(1);
  });
});

describe("a carry", () => {
  it("eases the window toward the pointer with the grabbed spot kept under it", async () => {
    const pet = setUp({ window: { x: 500, y: 300 } });
    await pet.startCarry();
    expect(pet.cells()).toEqual({ capturing: true, carrying: true, physicsActive: true });
    pet.cursorBy(200, -100);
    await pet.frames(1);
    // The first frame uses the minimum step: barely a move.
    expect(pet.windowAt().x).toBeGreaterThan(500);
    expect(pet.windowAt().x).toBeLessThan(510);
    await pet.frames(60);
    expect(pet.windowAt()).toEqual({ x: 700, y: 200 });
    expect(pet.motions.at(-1)).toMatchObject({ carrying: true, flinging: false });
  });

  it("keeps the hit box on its screen", async () => {
    const pet = setUp({ window: { x: 1_700, y: 850 } });
    await pet.startCarry();
    pet.cursorBy(900, 900);
    await pet.frames(40);
    expect(pet.windowAt()).toEqual({ x: 1_796, y: 910 });
  });

  it("set down slowly stays where it was put: one carry end, position saved", async () => {
    const pet = setUp({ window: { x: 500, y: 300 } });
    await pet.startCarry();
    pet.cursorBy(30, 20);
    await pet.frames(90);
    const put = pet.windowAt();
    expect(put).toEqual({ x: 530, y: 320 });
    const moves = pet.moves();
    await pet.release();
    await everythingAnswered();
    expect(pet.seen.carryEnds).toBe(1);
    expect(pet.cells()).toEqual({ capturing: false, carrying: false, physicsActive: false });
    // At rest it still faces the way it was last stretched: toward where it was carried.
    expect(pet.motions.at(-1)).toEqual({
      ...REST_MOTION,
      stretchAngleDeg: (Math.atan2(20, 30) * 180) / Math.PI,
    });
    // The pet origin at scale 1 with the panel closed is the window position plus 8.
    expect(pet.saved()).toEqual({ x: 538, y: 328 });
    await pet.frames(30);
    expect(pet.moves()).toBe(moves);
    expect(pet.windowAt()).toEqual(put);
    expect(pet.seen.taps).toBe(0);
  });

  it("follows the pointer off every screen when no monitor is reported", async () => {
    const pet = setUp({ monitors: [], window: { x: 1_700, y: 850 } });
    await pet.startCarry();
    pet.cursorBy(3_000, 2_000);
    await pet.frames(60);
    expect(pet.windowAt()).toEqual({ x: 4_700, y: 2_850 });
  });
});

describe("a throw", () => {
  it("flies on after the release, slows down and settles once", async () => {
    const pet = setUp({ window: { x: 300, y: 400 } });
    await pet.flick(400);
    expect(pet.cells()).toEqual({ capturing: false, carrying: false, physicsActive: true });
    expect(pet.seen.carryEnds).toBe(1);
    // The flight's first record keeps the limbs where the carry left them.
    const [carried, thrown] = pet.motions.slice(-2);
    expect(carried).toMatchObject({ carrying: true, flinging: false });
    expect(thrown).toMatchObject({ carrying: false, flinging: true });
    expect(thrown!.limbSwingDeg).not.toBe(0);
    expect([thrown!.limbSwingDeg, thrown!.limbLiftDeg]).toEqual([
      carried!.limbSwingDeg,
      carried!.limbLiftDeg,
    ]);
    const released = pet.windowAt().x;
    await pet.frames(5);
    expect(pet.windowAt().x).toBeGreaterThan(released);
    expect(pet.motions.at(-1)).toMatchObject({ carrying: false, flinging: true });
    expect(pet.saved()).toBeUndefined();

    await pet.untilSettled();
    const stopped = pet.windowAt();
    // At most 2,200 px/s slowed by drag alone: under 690 px of flight.
    expect(stopped.x - released).toBeGreaterThan(300);
    expect(stopped.x - released).toBeLessThan(690);
    expect(pet.seen.carryEnds).toBe(1);
    expect(pet.motions.at(-1)).toMatchObject({ ...REST_MOTION, stretchAngleDeg: 0 });
    await everythingAnswered();
    expect(pet.saved()).toEqual({ x: stopped.x + 8, y: stopped.y + 8 });
    const moves = pet.moves();
    await pet.frames(20);
    expect(pet.moves()).toBe(moves);
  });

  it("is what a pointer cancel during a fast carry does too", async () => {
    const pet = setUp({ window: { x: 300, y: 400 } });
    await pet.startCarry();
    pet.cursorBy(400, 0);
    await pet.frames(2);
    await pet.cancel();
    expect(pet.cells()).toEqual({ capturing: false, carrying: false, physicsActive: true });
    expect(pet.seen.carryEnds).toBe(1);
    await pet.untilSettled();
    expect(pet.windowAt().x).toBeGreaterThan(600);
  });

  it("is caught by a press: it stops there, nothing is saved, no second carry end", async () => {
    const pet = setUp({ window: { x: 300, y: 400 } });
    await pet.flick(400);
    await pet.frames(5);
    pet.press();
    const caught = pet.windowAt();
    const moves = pet.moves();
    expect(pet.cells()).toEqual({ capturing: true, carrying: false, physicsActive: false });
    expect(pet.motions.at(-1)).toMatchObject({
      tipDeg: 0,
      stretchAlong: 1,
      carrying: false,
      flinging: false,
    });
    await pet.frames(30);
    expect(pet.windowAt()).toEqual(caught);
    expect(pet.moves()).toBe(moves);
    expect(pet.saved()).toBeUndefined();
    expect(pet.seen.carryEnds).toBe(1);

    // Let go without moving within 2,800 ms, the catch was a tap.
    await pet.release();
    expect(pet.seen.taps).toBe(1);
    expect(pet.saved()).toBeUndefined();
  });

  it("reports a hard wall hit, but none within 900 ms of the last report", async () => {
    const pet = setUp({ window: { x: 1_400, y: 400 } });
    await pet.flick(400);
    await pet.untilRightEdge();
    expect(pet.seen.bumps).toHaveLength(1);
    const first = pet.seen.bumps[0]!;

    // Caught at once and thrown again from the same place: the next hit comes too soon.
    pet.press();
    await pet.release();
    pet.sim.moveWindow({ x: 1_400, y: 400 });
    await pet.flick(400);
    await pet.untilRightEdge();
    expect(pet.runtime.now() - first).toBeLessThan(900);
    expect(pet.seen.bumps).toHaveLength(1);
    await pet.untilSettled();

    // Once 900 ms have passed since the report, a hard hit counts again.
    pet.runtime.advance(900);
    pet.sim.moveWindow({ x: 1_400, y: 400 });
    await pet.flick(400);
    await pet.untilRightEdge();
    expect(pet.seen.bumps).toHaveLength(2);
  });

  it("reports no soft wall hit", async () => {
    // From here a throw at the top speed has slowed below 220 px/s by the time it reaches the edge.
    const pet = setUp({ window: { x: 1_000, y: 400 } });
    await pet.flick(400);
    await pet.untilSettled();
    expect(pet.windowAt().x).toBe(1_796);
    expect(pet.seen.bumps).toEqual([]);
  });

  it.each([
    { answered: true, eyesAfterBump: [0] },
    { answered: false, eyesAfterBump: [2.5] },
  ])(
    "a fast flight's eyes, once spread, stay so after a bump unless it was answered: $answered",
    async ({ answered, eyesAfterBump }) => {
      const pet = setUp({ window: { x: 1_400, y: 400 } });
      pet.answerBumps(answered);
      await pet.flick(900);
      await pet.untilSettled();
      expect(pet.seen.bumps).toHaveLength(1);
      const index = pet.seen.bumpRecords[0]!;
      // Thrown at 2,200 px/s the eyes spread at once.
      expect(pet.motions[index - 1]).toMatchObject({ flinging: true, gazeApartPx: 2.5 });
      // After the bump the pet is slow, so only the latch can hold the eyes apart.
      const after = pet.motions.slice(index).filter((motion) => motion.flinging);
      expect(after.length).toBeGreaterThan(3);
      expect([...new Set(after.map((motion) => motion.gazeApartPx))]).toEqual(eyesAfterBump);
      expect(pet.motions.at(-1)?.gazeApartPx).toBe(0);
    },
  );

  it("flies without walls when no monitor is reported and still stops by drag", async () => {
    const pet = setUp({ monitors: [], window: { x: 1_700, y: 400 } });
    await pet.flick(400);
    await pet.untilSettled();
    expect(pet.windowAt().x).toBeGreaterThan(2_000);
    expect(pet.seen.bumps).toEqual([]);
  });
});

describe("failures", () => {
  it("a failed pointer sample at carry start means no carry, and its release is no tap", async () => {
    const pet = setUp();
    pet.sim.fail("window.cursor_position");
    await pet.startCarry();
    expect(pet.cells()).toEqual({ capturing: true, carrying: false, physicsActive: false });
    pet.sim.heal("window.cursor_position");
    await pet.frames(10);
    expect(pet.moves()).toBe(0);
    await pet.release();
    expect(pet.seen.taps).toBe(0);
    expect(pet.seen.carryEnds).toBe(0);
    expect(pet.cells()).toEqual({ capturing: false, carrying: false, physicsActive: false });
  });

  it("a garbage pointer sample at carry start counts as a failed one", async () => {
    const pet = setUp();
    pet.press();
    pet.sim.window.scaleFactor = 0;
    await pet.move(10, 0);
    expect(pet.cells().carrying).toBe(false);
    pet.sim.window.scaleFactor = 1;
    await pet.release();
    expect(pet.seen.taps).toBe(0);
  });

  it("a failed pointer sample during a carry skips the frame and the loop goes on", async () => {
    const pet = setUp({ window: { x: 500, y: 300 } });
    await pet.startCarry();
    await pet.frames(2);
    const moves = pet.moves();
    pet.sim.fail("window.outer_position");
    pet.cursorBy(100, 0);
    await pet.frames(5);
    expect(pet.moves()).toBe(moves);
    pet.sim.heal("window.outer_position");
    await pet.frames(60);
    expect(pet.windowAt()).toEqual({ x: 600, y: 300 });
  });

  it("a garbage cursor during a carry skips the frame", async () => {
    const pet = setUp({ window: { x: 500, y: 300 } });
    await pet.startCarry();
    const cursor = pet.sim.cursor;
    pet.sim.cursor = { x: Number.NaN, y: 0 };
    await pet.frames(5);
    expect(pet.windowAt()).toEqual({ x: 500, y: 300 });
    pet.sim.cursor = { x: cursor.x + 50, y: cursor.y };
    await pet.frames(60);
    expect(pet.windowAt()).toEqual({ x: 550, y: 300 });
  });

  it("a window that cannot be moved neither stops the frames nor escapes them", async () => {
    const pet = setUp({ window: { x: 300, y: 400 } });
    pet.sim.fail("window.set_position");
    await pet.flick(400);
    expect(pet.cells().physicsActive).toBe(true);
    await pet.untilSettled();
    // Every frame tried; the flight ran on the controller's own position and ended.
    expect(pet.moves()).toBeGreaterThan(20);
    expect(pet.windowAt()).toEqual({ x: 300, y: 400 });
    expect(pet.seen.carryEnds).toBe(1);
  });

  it("callbacks that throw break nothing", async () => {
    const boom = () => {
      throw new Error("a caller's fault");
    };
    const pet = setUp({
      window: { x: 1_400, y: 400 },
      options: { onTap: boom, onCarryEnd: boom, onWallBump: boom, onLongPet: boom },
    });
    pet.press();
    pet.runtime.queueDraws(0);
    pet.runtime.advance(2_800);
    await pet.release();
    pet.press();
    await pet.release();
    await pet.flick(400);
    await pet.untilSettled();
    expect(pet.windowAt().x).toBeLessThan(1_796);
  });

  it("stops its frames and timers when unmounted mid-flight", async () => {
    const pet = setUp({ window: { x: 300, y: 400 } });
    await pet.flick(400);
    await pet.frames(3);
    pet.controller.unmount();
    const moves = pet.moves();
    await pet.frames(30);
    expect(pet.moves()).toBe(moves);
    expect(pet.runtime.pendingTimers).toBe(0);
  });
});
