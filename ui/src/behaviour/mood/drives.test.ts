import { describe, expect, it } from "vitest";
import { DRIVE_EVENTS, INITIAL_DRIVES, MoodDrives, type MoodContext } from "./drives";
import { TestRuntime } from "../../shared/test-runtime";

function setup(hour = 12) {
  const runtime = new TestRuntime();
  runtime.currentHour = hour;
  const drives = new MoodDrives(runtime);
  return { runtime, drives };
}

const away: MoodContext = { overPet: false, nearCursor: false, calm: true };

describe("drive update", () => {
  it.each([
    {
      name: "calm by day, recently petted, pointer away",
      context: away,
      hour: 12,
      petted: true,
      change: { tired: 0.1, lonely: -0.05, playful: -1 / 16, curious: -10 / 55, grumpy: -1 / 7 },
    },
    {
      name: "busy at night, neglected, pointer over and near",
      context: { overPet: true, nearCursor: true, calm: false },
      hour: 23,
      petted: false,
      change: { tired: -1 / 16 + 10 / 400, lonely: 0.125, curious: 10 / 35 },
    },
    {
      name: "recently petted with the pointer over the pet",
      context: { overPet: true, nearCursor: false, calm: true },
      hour: 20,
      petted: true,
      change: { tired: 0.1 + 4.5 / 400, lonely: -0.2 },
    },
  ])("over ten seconds: $name", ({ context, hour, petted, change }) => {
    const { runtime, drives } = setup(hour);
    drives.values.grumpy = 0.5;
    drives.values.curious = 0.5;
    drives.values.lonely = 0.5;
    const before = { ...drives.values };
    runtime.advance(petted ? 20_000 : 30_000);
    drives.lastDriveUpdate = runtime.now() - 10_000;
    drives.update(context);
    for (const [name, delta] of Object.entries(change)) {
      const key = name as keyof typeof before;
      expect(drives.values[key], name).toBeCloseTo(before[key] + delta, 9);
    }
  });

  it("counts a long gap as 45 seconds only", () => {
    const { runtime, drives } = setup();
    drives.values.tired = 0;
    runtime.advance(600_000);
    drives.update(away);
    expect(drives.values.tired).toBeCloseTo(0.45, 9);
    expect(drives.lastDriveUpdate).toBe(600_000);
  });

  it("changes nothing when no time has passed", () => {
    const { drives } = setup();
    drives.update(away);
    expect(drives.values).toEqual(INITIAL_DRIVES);
  });

  it("keeps every drive within 0 and 1", () => {
    const { runtime, drives } = setup();
    drives.values.tired = 0.99;
    drives.values.grumpy = 0.01;
    runtime.advance(45_000);
    drives.update(away);
    expect(drives.values.tired).toBe(1);
    expect(drives.values.grumpy).toBe(0);
  });
});

describe("drive events", () => {
  it("an interaction changes four drives and counts as petting", () => {
    const { runtime, drives } = setup();
    runtime.advance(5_000);
    drives.apply(DRIVE_EVENTS.interaction);
    expect(drives.values.tired).toBeCloseTo(0.06, 9);
    expect(drives.values.lonely).toBe(0);
    expect(drives.values.playful).toBeCloseTo(0.42, 9);
    expect(drives.values.grumpy).toBe(0);
    expect(drives.values.curious).toBe(0.15);
    expect(drives.lastPettingTime).toBe(5_000);
  });

  it("a wall bump makes the pet grumpy without counting as petting", () => {
    const { runtime, drives } = setup();
    runtime.advance(5_000);
    drives.applyWallBump();
    expect(drives.values.grumpy).toBeCloseTo(0.27, 9);
    expect(drives.values.tired).toBeCloseTo(0.15, 9);
    expect(drives.values.playful).toBeCloseTo(0.22, 9);
    expect(drives.lastPettingTime).toBe(0);
  });

  it("a long pet cheers the pet up and counts as petting", () => {
    const { runtime, drives } = setup();
    runtime.advance(5_000);
    drives.applyLongPet();
    expect(drives.values.playful).toBeCloseTo(0.48, 9);
    expect(drives.values.lonely).toBeCloseTo(0.06, 9);
    expect(drives.lastPettingTime).toBe(5_000);
  });
});

describe("drive operations handed to other modules", () => {
  // The gesture controller and the wall-bump gate keep these operations apart from the drives
  // they belong to; each must change the drives exactly as a call on the drives does.
  it.each(["applyWallBump", "applyLongPet", "pickAffection"] as const)(
    "%s works apart from its drives",
    (name) => {
      const handed = setup();
      const called = setup();
      for (const { runtime } of [handed, called]) {
        runtime.advance(5_000);
        runtime.queueDraws(0.2);
      }
      const operation = handed.drives[name];

      const result = operation();

      expect(result).toEqual(called.drives[name]());
      expect(handed.drives.values).toEqual(called.drives.values);
      expect(handed.drives.lastPettingTime).toBe(called.drives.lastPettingTime);
      expect(handed.runtime.unusedDraws).toBe(called.runtime.unusedDraws);
    },
  );
});

describe("affection pick", () => {
  // With the initial drives hearts weigh 0.602 and happiness 0.742, of 1.344 in all.
  it.each([
    [0, "HEARTS"],
    [0.4479, "HEARTS"],
    [0.448, "HAPPY"],
    [0.999, "HAPPY"],
  ])("with the draw %f gives %s", (draw, mood) => {
    const { runtime, drives } = setup();
    runtime.queueDraws(draw);
    expect(drives.pickAffection()).toBe(mood);
  });
});
