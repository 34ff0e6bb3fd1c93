// The pet's behaviour modules, created once and in their fixed order, wired through the root's
// cells. The root calls this hook before its own mount work, so modules 1 to 10 mount first.
import { useCallback } from "preact/hooks";
import type { HostApi } from "../../host/host-api";
import type { Runtime } from "../../host/runtime";
import type { FigureInputs } from "../../presentation/figure/figure-inputs";
import { useForegroundApp } from "../foreground-app/use-foreground-app";
import type { MoodView } from "../mood/mood-engine";
import { useMoodEngine, type MoodEngineHandle } from "../mood/use-mood-engine";
import type { FrameScheduler, TouchView } from "../touch/touch-reactions";
import { useTouchReactions, type TouchReactionsHandle } from "../touch/use-touch-reactions";
import type { PetCells } from "./pet-cells";

export interface PetModuleDeps {
  cells: PetCells;
  host: Pick<HostApi, "getForegroundApp">;
  runtime: Runtime;
  frames: FrameScheduler;
}

export type ProducedInputs = MoodView & TouchView & Pick<FigureInputs, "foregroundApp">;

export interface PetModules {
  /** The figure inputs the modules publish now. */
  inputs: ProducedInputs;
  mood: MoodEngineHandle;
  touch: TouchReactionsHandle;
}

export function usePetModules({ cells, host, runtime, frames }: PetModuleDeps): PetModules {
  //  1. touch reactions: the figure's bop, eye and annoyance values. They are created before the
  //     mood engine, so they request poke sleeps through the forwarder cell.
  const requestPokeSleep = useCallback(() => cells.pokeSleepRef.current(), [cells]);
  const touch = useTouchReactions({ onRequestPokeSleep: requestPokeSleep, runtime, frames });
  //  2. panel controller: open and the panel layout, mirrored into panelOpenRef and panelSideRef;
  //     draws the dismiss layer and the panel; pops up the context menu.
  //  3. mood engine: reads overPetRef and nearCursorRef; gives the figure state and the sleep and
  //     wake details.
  const mood = useMoodEngine({
    overPetRef: cells.overPetRef,
    nearCursorRef: cells.nearCursorRef,
    onAwakeClick: touch.handleAwakeClick,
    onPokeSleepTap: touch.bop,
    onSleep: touch.reset,
    runtime,
  });
  cells.pokeSleepRef.current = mood.forcePokeSleep;
  //  4. gesture and physics controller: the figure's four pointer handlers and motion; taps go to
  //     mood.pet, long petting to the affection pick, and hard wall bumps through the gate of
  //     touch/wall-bump-gate.
  //  5. gaze tracker: gaze and near; near is copied into nearCursorRef at every draw.
  //  6. dizziness detector: dizzyPhase, mirrored into dizzyPhaseRef; writes busyRef and
  //     flushReleaseRef; calls touch.reset when the pet gets dizzy.
  //  7. lean tracker: lean.
  //  8. foreground-app reaction: the icon of the application in front, now and then.
  const foregroundApp = useForegroundApp(mood.state, { host, runtime });
  //  9. click-through: writes overPetRef; reads panelOpenRef.
  // 10. on-screen keeper.

  return {
    inputs: {
      state: mood.state,
      sleepEyeStyle: mood.sleepEyeStyle,
      wakeEyePhase: mood.wakeEyePhase,
      wakeReaction: mood.wakeReaction,
      wakePeekEye: mood.wakePeekEye,
      bopping: touch.bopping,
      eyeLevel: touch.eyeLevel,
      annoyLevel: touch.annoyLevel,
      clickAngry: touch.clickAngry,
      coolingFromAngry: touch.coolingFromAngry,
      calming: touch.calming,
      calmingFrom: touch.calmingFrom,
      foregroundApp,
    },
    mood,
    touch,
  };
}
