import type { PetState } from "../pet-state";
import type { DriveEffect } from "./drives";

export type Candidate = readonly [PetState, number];

export interface MoodRow {
  /** How long the mood lasts, in whole milliseconds between the bounds. */
  duration: readonly [number, number];
  /** A calm mood lets the pet grow tired. */
  calm: boolean;
  /** The moods that may follow, in order, with their base weights. */
  candidates: readonly Candidate[];
  /** How the drives change when the pet enters this mood from another. */
  entering: DriveEffect;
}

export const MOOD_TABLE: Readonly<Record<PetState, MoodRow>> = {
  IDLE: {
    duration: [25_000, 55_000],
    calm: true,
    candidates: [
      ["IDLE", 32],
      ["LOOK_AROUND", 1],
      ["SLEEPING", 2],
      ["HAPPY", 1],
      ["STRETCH", 1],
      ["SHY", 1],
      ["HEARTS", 1],
      ["BOUNCE", 1],
      ["CURIOUS", 1],
    ],
    entering: {},
  },
  LOOK_AROUND: {
    duration: [5_000, 10_000],
    calm: true,
    candidates: [
      ["IDLE", 7],
      ["SLEEPING", 2],
      ["CURIOUS", 1],
    ],
    entering: { add: { curious: -0.2 } },
  },
  SLEEPING: {
    duration: [55_000, 100_000],
    calm: false,
    candidates: [
      ["IDLE", 4],
      ["LOOK_AROUND", 1],
    ],
    entering: { set: { tired: 0.06 }, add: { lonely: 0.04 } },
  },
  HAPPY: {
    duration: [2_800, 4_200],
    calm: false,
    candidates: [
      ["IDLE", 3],
      ["BOUNCE", 1],
    ],
    entering: { add: { playful: -0.22 } },
  },
  STRETCH: {
    duration: [3_200, 4_800],
    calm: false,
    candidates: [["IDLE", 1]],
    entering: { add: { tired: -0.18 } },
  },
  SHY: {
    duration: [3_500, 5_500],
    calm: false,
    candidates: [["IDLE", 1]],
    entering: { add: { lonely: -0.28 } },
  },
  HEARTS: {
    duration: [3_000, 4_800],
    calm: false,
    candidates: [["IDLE", 1]],
    entering: { add: { lonely: -0.28 } },
  },
  BOUNCE: {
    duration: [2_200, 3_400],
    calm: false,
    candidates: [["IDLE", 1]],
    entering: { add: { playful: -0.22 } },
  },
  CURIOUS: {
    duration: [4_000, 7_000],
    calm: false,
    candidates: [["IDLE", 1]],
    entering: { add: { curious: -0.2 } },
  },
  // Only an angry wake-up leads here; the cost of leaving it is applied by the engine.
  ANGRY: {
    duration: [900, 1_200],
    calm: false,
    candidates: [["IDLE", 1]],
    entering: {},
  },
};
