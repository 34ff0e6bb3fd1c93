import { describe, expect, it } from "vitest";
import type { PetState } from "../pet-state";
import { INITIAL_DRIVES, MoodDrives, nightFactor, type MoodContext } from "./drives";
import { candidateWeights, pickNextState, weightedPick } from "./next-state";
import { TestRuntime } from "../../shared/test-runtime";

const away: MoodContext = { overPet: false, nearCursor: false, calm: true };
const overAndNear: MoodContext = { overPet: true, nearCursor: true, calm: true };

describe("candidate weights from IDLE with the initial drives", () => {
  it.each([
    {
      name: "by day, pointer away",
      context: away,
      night: 0,
      weights: {
        IDLE: 32,
        LOOK_AROUND: 0.79,
        SLEEPING: 3.92,
        HAPPY: 1.022,
        STRETCH: 0.714,
        SHY: 0.674,
        BOUNCE: 1.034,
        CURIOUS: 0.69,
      },
    },
    {
      name: "by night, pointer away",
      context: away,
      night: 1,
      weights: { SLEEPING: 7.42 },
    },
    {
      name: "by day, pointer over and near",
      context: overAndNear,
      night: 0,
      weights: { HEARTS: 0.826, SHY: 1.174, CURIOUS: 1.29, LOOK_AROUND: 1.19 },
    },
  ])("$name", ({ context, night, weights }) => {
    const result = Object.fromEntries(candidateWeights("IDLE", INITIAL_DRIVES, context, night));
    for (const [state, weight] of Object.entries(weights)) {
      expect(result[state], state).toBeCloseTo(weight, 9);
    }
  });

  it("leaves hearts out with the pointer away and keeps idle with a chance of about 0.78", () => {
    const candidates = candidateWeights("IDLE", INITIAL_DRIVES, away, 0);
    expect(candidates.map(([state]) => state)).not.toContain("HEARTS");
    const total = candidates.reduce((sum, [, weight]) => sum + weight, 0);
    expect(total).toBeCloseTo(40.844, 9);
    expect(weightedPick(candidates, 0.783)).toBe("IDLE");
    expect(weightedPick(candidates, 0.784)).toBe("LOOK_AROUND");
  });

  it("never offers anger, whatever the drives", () => {
    const candidates = candidateWeights("ANGRY", INITIAL_DRIVES, overAndNear, 1);
    expect(candidates).toEqual([["IDLE", 1]]);
  });
});

describe("night factor", () => {
  it.each([
    [0, 1],
    [6, 1],
    [7, 0.45],
    [8, 0.45],
    [9, 0],
    [19, 0],
    [20, 0.45],
    [21, 0.45],
    [22, 1],
    [23, 1],
  ])("at %i o'clock is %f", (hour, factor) => {
    expect(nightFactor(hour)).toBe(factor);
  });
});

describe("weighted pick", () => {
  it("answers IDLE when nothing has weight", () => {
    expect(weightedPick([], 0.3)).toBe("IDLE");
    expect(weightedPick([["SHY", 0]], 0.3)).toBe("IDLE");
  });

  it("walks the entries in order", () => {
    const entries: [PetState, number][] = [
      ["HAPPY", 1],
      ["BOUNCE", 3],
    ];
    expect(weightedPick(entries, 0)).toBe("HAPPY");
    expect(weightedPick(entries, 0.249)).toBe("HAPPY");
    expect(weightedPick(entries, 0.25)).toBe("BOUNCE");
    expect(weightedPick(entries, 0.999)).toBe("BOUNCE");
  });
});

describe("next-state pick", () => {
  function pickAll(context: MoodContext): Set<PetState> {
    const runtime = new TestRuntime();
    const drives = new MoodDrives(runtime);
    drives.values.lonely = 1;
    const picked = new Set<PetState>();
    for (let u = 0; u < 1; u += 0.0005) {
      runtime.queueDraws(u);
      picked.add(pickNextState("IDLE", context, drives, runtime));
    }
    return picked;
  }

  it("never picks hearts while the pointer is away, even for a lonely pet", () => {
    expect(pickAll(away).has("HEARTS")).toBe(false);
    expect(pickAll({ ...away, nearCursor: true }).has("HEARTS")).toBe(false);
    expect(pickAll(overAndNear).has("HEARTS")).toBe(true);
  });

  it("lets the drives catch up before weighing", () => {
    const runtime = new TestRuntime();
    const drives = new MoodDrives(runtime);
    runtime.advance(10_000);
    runtime.queueDraws(0);
    pickNextState("IDLE", away, drives, runtime);
    expect(drives.lastDriveUpdate).toBe(10_000);
    expect(drives.values.tired).toBeCloseTo(0.12 + 0.1, 9);
  });
});
