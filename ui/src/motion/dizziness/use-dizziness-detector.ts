import { useEffect, useRef } from "preact/hooks";
import type { Cell } from "../../behaviour/pet-root/pet-cells";
import type { PetState } from "../../behaviour/pet-state";
import { browserRuntime, type Runtime } from "../../host/runtime";
import type { Scheduler } from "../../shared/timer-slot";
import type { DizzyPhase } from "../../presentation/figure/figure-inputs";
import { useModuleView } from "../../shared/use-module-view";
import { DizzinessDetector, type DizzinessHost } from "./dizziness-detector";

export interface UseDizzinessDetectorOptions {
  host: DizzinessHost;
  /** Set by the gesture controller while the pet is carried. */
  carryingRef: Cell<boolean>;
  /** Called when a spell is earned and again when it starts to play. */
  onDizzy?: () => void;
  /** Written: true while a spell is earned or playing. */
  busyRef?: Cell<boolean>;
  /** Holds the detector's release handler while it is mounted; the root runs it after a carry. */
  flushReleaseRef?: Cell<(() => void) | null>;
  runtime?: Runtime;
  /** The page's shared clock for 50 ms polls. */
  pollClock?: Scheduler;
}

/**
 * The dizzy phase of one pet in `state`. The detector is created once and reads the newest
 * callback and cells at each use, so a redraw with other options restarts nothing.
 */
export function useDizzinessDetector(
  state: PetState,
  options: UseDizzinessDetectorOptions,
): DizzyPhase {
  const latest = useRef(options);
  latest.current = options;
  const [detector, view] = useModuleView(
    () =>
      new DizzinessDetector({
        runtime: options.runtime ?? browserRuntime,
        pollClock: options.pollClock,
        host: options.host,
        initialState: state,
        carrying: () => latest.current.carryingRef.current,
        onDizzy: () => latest.current.onDizzy?.(),
        busyRef: () => latest.current.busyRef,
        flushReleaseRef: () => latest.current.flushReleaseRef,
      }),
  );
  // Runs after the detector's mount, which comes first in this hook.
  useEffect(() => detector.setState(state), [detector, state]);
  return view.phase;
}
