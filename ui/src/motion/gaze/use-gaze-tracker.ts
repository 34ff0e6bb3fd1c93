import { useEffect, useRef } from "preact/hooks";
import type { Cell } from "../../behaviour/pet-root/pet-cells";
import type { PetState } from "../../behaviour/pet-state";
import { browserRuntime, type Runtime } from "../../host/runtime";
import type { Scheduler } from "../../shared/timer-slot";
import { useModuleView } from "../../shared/use-module-view";
import type { PointerSampleHost } from "../pointer-sample/pointer-sample";
import { GazeTracker, type GazeView } from "./gaze-tracker";

export interface UseGazeTrackerOptions {
  host: PointerSampleHost;
  /** Set by the gesture controller during a carry or flight. */
  physicsActiveRef: Cell<boolean>;
  runtime?: Runtime;
  /** The page's shared clock for 50 ms polls. */
  pollClock?: Scheduler;
}

/**
 * The gaze and `near` of one pet in `state`. The tracker is created once and reads the newest
 * cell at every poll, so a redraw with other options restarts nothing.
 */
export function useGazeTracker(state: PetState, options: UseGazeTrackerOptions): GazeView {
  const latest = useRef(options);
  latest.current = options;
  const [tracker, view] = useModuleView(
    () =>
      new GazeTracker({
        runtime: options.runtime ?? browserRuntime,
        pollClock: options.pollClock,
        host: options.host,
        physicsActive: () => latest.current.physicsActiveRef.current,
        initialState: state,
      }),
  );
  // Runs after the tracker's mount, which comes first in this hook.
  useEffect(() => tracker.setState(state), [tracker, state]);
  return view;
}
