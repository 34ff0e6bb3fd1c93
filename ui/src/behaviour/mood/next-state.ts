import type { Runtime } from "../../host/runtime";
import type { PetState } from "../pet-state";
import type { MoodContext, MoodDrives, PetDrives } from "./drives";
import { MOOD_TABLE, type Candidate } from "./mood-table";

function effectiveWeight(
  state: PetState,
  base: number,
  drives: PetDrives,
  context: MoodContext,
  night: number,
): number {
  const over = context.overPet;
  const near = context.nearCursor;
  switch (state) {
    case "IDLE":
      return base;
    case "ANGRY":
      return 0;
    case "SLEEPING":
      return base + 16 * drives.tired + 3.5 * night;
    case "STRETCH":
      return base * (0.45 + 2.2 * drives.tired);
    case "HEARTS":
      return over ? base * (0.25 + 3.2 * drives.lonely) : 0;
    case "SHY":
      return base * (0.35 + 1.8 * drives.lonely + (over ? 0.5 : 0));
    case "HAPPY":
      return base * (0.35 + 2.4 * drives.playful);
    case "BOUNCE":
      return base * (0.25 + 2.8 * drives.playful);
    case "CURIOUS":
      return base * (0.3 + 2.6 * drives.curious + (near ? 0.6 : 0));
    case "LOOK_AROUND":
      return base * (0.55 + 1.6 * drives.curious + (near ? 0.4 : 0));
  }
}

/**
 * The moods that may follow `state`, in row order, with the weights the drives give them.
 * Hearts need the pointer on the pet, and moods without weight are left out.
 */
export function candidateWeights(
  state: PetState,
  drives: PetDrives,
  context: MoodContext,
  night: number,
): Candidate[] {
  return MOOD_TABLE[state].candidates
    .map(([next, base]): Candidate => [
      next,
      Math.max(0, effectiveWeight(next, base, drives, context, night)),
    ])
    .filter(([next, weight]) => weight > 0 && (next !== "HEARTS" || context.overPet));
}

/** Picks an entry with a chance proportional to its weight, using the uniform draw `u`. */
export function weightedPick(entries: readonly Candidate[], u: number): PetState {
  const total = entries.reduce((sum, [, weight]) => sum + weight, 0);
  if (total <= 0) return "IDLE";
  let x = u * total;
  for (const [state, weight] of entries) {
    x -= weight;
    if (x < 0) return state;
  }
  return entries[entries.length - 1]?.[0] ?? "IDLE";
}

/** Lets the drives catch up, then draws the mood that follows `state`. */
export function pickNextState(
  state: PetState,
  context: MoodContext,
  drives: MoodDrives,
  runtime: Runtime,
): PetState {
  drives.update(context);
  const candidates = candidateWeights(state, drives.values, context, drives.nightFactor());
  if (candidates.length === 0) return "IDLE";
  return weightedPick(candidates, runtime.random());
}
