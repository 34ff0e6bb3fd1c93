// The cells in which the pet's modules meet. A cell is shared by reference: writing it redraws
// nothing, and readers see the new value at their next tick or call. Timers and polls read
// cells rather than view values so that a redraw never restarts them.
import type { PanelSide } from "../layout/layout";
import type { DizzyPhase } from "../../presentation/figure/figure-inputs";

export interface Cell<T> {
  current: T;
}

export interface PetCells {
  /** True while the pointer is over a hit region of the pet or panel, or captured. */
  overPetRef: Cell<boolean>;
  /** The gaze tracker's `near`, copied at every draw. */
  nearCursorRef: Cell<boolean>;
  /**
   * The mood engine's current forcePokeSleep, copied at every draw. The touch reactions are
   * created before the mood engine and reach it through this forwarder.
   */
  pokeSleepRef: Cell<() => void>;
  /** Set by the dizziness detector while it must not be disturbed by wall bumps. */
  busyRef: Cell<boolean>;
  /** The dizziness detector's phase, copied at every draw. */
  dizzyPhaseRef: Cell<DizzyPhase>;
  /** The dizziness detector's release handler, run when a carry ends. */
  flushReleaseRef: Cell<(() => void) | null>;
  /** The panel controller's `open`, copied at every draw. */
  panelOpenRef: Cell<boolean>;
  /** The side of the panel layout, copied at every draw. */
  panelSideRef: Cell<PanelSide>;
  /**
   * Counts the looks (hue, form and size) applied to the running pet from elsewhere than the
   * settings file, that is by loadouts. Whoever applies one adds 1 before applying it; the
   * start-up load leaves the stored look unused once the count has moved since it began, so a
   * loadout that arrives first is not undone by the older stored look.
   */
  lookChangesRef: Cell<number>;
}

export function createPetCells(): PetCells {
  return {
    overPetRef: { current: false },
    nearCursorRef: { current: false },
    pokeSleepRef: { current: () => {} },
    busyRef: { current: false },
    dizzyPhaseRef: { current: "none" },
    flushReleaseRef: { current: null },
    panelOpenRef: { current: false },
    panelSideRef: { current: "right" },
    lookChangesRef: { current: 0 },
  };
}
