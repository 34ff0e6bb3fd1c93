import type { DizzyPhase } from "../../presentation/figure/figure-inputs";

export interface WallBumpGateOptions {
  /** Set while the dizziness detector is busy with the pet. */
  busyRef: { readonly current: boolean };
  /** The dizziness detector's phase as last drawn. */
  dizzyPhaseRef: { readonly current: DizzyPhase };
  /** The mood engine's wall-bump change of the drives. */
  applyWallBump: () => void;
  /** The touch reactions' answer to the bump. */
  handleWallBump: () => boolean;
}

/**
 * Decides whether a hard wall hit reaches the pet's feelings. A dizzy pet has enough on its
 * mind: its bumps neither change the drives nor annoy it.
 */
export function createWallBumpGate(options: WallBumpGateOptions): () => boolean {
  return () => {
    if (options.busyRef.current || options.dizzyPhaseRef.current !== "none") return false;
    options.applyWallBump();
    return options.handleWallBump();
  };
}
