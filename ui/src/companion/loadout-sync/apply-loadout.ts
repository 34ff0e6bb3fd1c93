// How the pet root shows a loadout from the companion service: at once, on the running pet.
import { applySize, currentMetrics, type ScaleMetrics } from "../../behaviour/layout/layout";
import type { Cell } from "../../behaviour/pet-root/pet-cells";
import type { PetForm } from "../../behaviour/pet-state";
import type { LoadoutRecord } from "./loadout-answer";

/** The root's view values and cell that a loadout changes. */
export interface LoadoutTarget {
  /** Counted up first, so a start-up load still reading the stored look leaves it unused. */
  lookChangesRef: Cell<number>;
  setHue(hue: number): void;
  setForm(form: PetForm): void;
  setMetrics(metrics: ScaleMetrics): void;
}

/**
 * Shows hue and form and rescales the pet: apply-size clamps the size into the scale range and
 * keeps it as the preferred one, and the new metrics make the root lay the window out again
 * around the pet. Saving is the loadout sync's own work.
 */
export function applyLoadout(record: LoadoutRecord, target: LoadoutTarget): void {
  target.lookChangesRef.current += 1;
  target.setHue(record.hue);
  target.setForm(record.form);
  applySize(record.size);
  target.setMetrics(currentMetrics());
}
