import { useRef } from "preact/hooks";
import type { Cell } from "../../behaviour/pet-root/pet-cells";
import { browserRuntime, type Runtime } from "../../host/runtime";
import type { Scheduler } from "../../shared/timer-slot";
import type { Lean } from "../../presentation/figure/figure-inputs";
import { useModuleView } from "../../shared/use-module-view";
import { LeanTracker, type LeanHost } from "./lean-tracker";

export interface UseLeanTrackerOptions {
  host: LeanHost;
  /** Set by the gesture controller while it holds the pointer. */
  capturingRef: Cell<boolean>;
  /** Set by the gesture controller during a carry or flight. */
  physicsActiveRef: Cell<boolean>;
  runtime?: Runtime;
  /** The page's shared clock for 50 ms polls. */
  pollClock?: Scheduler;
}

/**
 * The lean of one pet. The tracker is created once and reads the newest cells at every poll,
 * so a redraw with other options restarts nothing.
 */
export function useLeanTracker(options: UseLeanTrackerOptions): Lean {
  const latest = useRef(options);
  latest.current = options;
  const [, view] = useModuleView(
    () =>
      new LeanTracker({
        runtime: options.runtime ?? browserRuntime,
        pollClock: options.pollClock,
        host: options.host,
        capturing: () => latest.current.capturingRef.current,
        physicsActive: () => latest.current.physicsActiveRef.current,
      }),
  );
  return view.lean;
}
