import { useRef } from "preact/hooks";
import { browserRuntime, type Runtime } from "../../host/runtime";
import type { PetState } from "../pet-state";
import { moodDrives, type MoodDrives } from "./drives";
import { MoodEngine, type MoodView } from "./mood-engine";
import { useModuleView } from "../../shared/use-module-view";

export interface UseMoodEngineOptions {
  initialState?: PetState;
  overPetRef?: { readonly current: boolean };
  nearCursorRef?: { readonly current: boolean };
  onAwakeClick?: () => void;
  onPokeSleepTap?: () => void;
  onSleep?: () => void;
  runtime?: Runtime;
  drives?: MoodDrives;
}

export interface MoodEngineHandle extends MoodView {
  pet: () => void;
  setState: (state: PetState) => void;
  forcePokeSleep: () => void;
}

/**
 * The mood engine of one pet. The engine is created once; the callbacks are read from the
 * newest options at each call, so passing new ones on a redraw restarts no timer.
 */
export function useMoodEngine(options: UseMoodEngineOptions = {}): MoodEngineHandle {
  const latest = useRef(options);
  latest.current = options;
  const [engine, view] = useModuleView(
    () =>
      new MoodEngine({
        runtime: options.runtime ?? browserRuntime,
        drives: options.drives ?? moodDrives,
        initialState: options.initialState ?? "IDLE",
        overPetRef: options.overPetRef,
        nearCursorRef: options.nearCursorRef,
        onAwakeClick: () => latest.current.onAwakeClick?.(),
        onPokeSleepTap: () => latest.current.onPokeSleepTap?.(),
        onSleep: () => latest.current.onSleep?.(),
      }),
  );
  return {
    ...view,
    pet: engine.pet,
    setState: engine.setState,
    forcePokeSleep: engine.forcePokeSleep,
  };
}
