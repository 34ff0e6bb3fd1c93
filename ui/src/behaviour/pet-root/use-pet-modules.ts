// The pet's behaviour modules, created once and in their fixed order, wired through the root's
// cells. The root calls this hook before its own mount work, so modules 1 to 10 mount first.
import { useCallback, useMemo, useState } from "preact/hooks";
import type { HostApi } from "../../host/host-api";
import type { Runtime } from "../../host/runtime";
import type { FigureInputs } from "../../presentation/figure/figure-inputs";
import { useForegroundApp } from "../foreground-app/use-foreground-app";
import type { ClickThroughHost } from "../../motion/click-through/click-through";
import { useClickThrough } from "../../motion/click-through/use-click-through";
import type { MoodView } from "../mood/mood-engine";
import { useMoodEngine, type MoodEngineHandle } from "../mood/use-mood-engine";
import type { FrameScheduler, TouchView } from "../touch/touch-reactions";
import { createWallBumpGate } from "../touch/wall-bump-gate";
import { moodDrives } from "../mood/drives";
import type { Placement } from "../../motion/placement/placement";
import { useGestures, type GesturesHandle } from "../../motion/gestures/use-gestures";
import type { ContextMenuHost } from "../panel/context-menu";
import type { PanelControllerOptions } from "../panel/panel-controller";
import { useCloseOnCarry, useContextMenu, usePanel, type PanelHandle } from "../panel/use-panel";
import { useTouchReactions, type TouchReactionsHandle } from "../touch/use-touch-reactions";
import type { DizzinessHost } from "../../motion/dizziness/dizziness-detector";
import { useDizzinessDetector } from "../../motion/dizziness/use-dizziness-detector";
import { useGazeTracker } from "../../motion/gaze/use-gaze-tracker";
import type { KeeperHost, KeeperPlacement } from "../../motion/keeper/on-screen-keeper";
import { useOnScreenKeeper } from "../../motion/keeper/use-on-screen-keeper";
import type { LeanHost } from "../../motion/lean/lean-tracker";
import { useLeanTracker } from "../../motion/lean/use-lean-tracker";
import type { PointerSampleHost } from "../../motion/pointer-sample/pointer-sample";
import { PollClock } from "../../shared/poll-clock";
import {
  documentVisibility,
  onScreenRuntime,
  type PageVisibility,
} from "../../shared/on-screen-runtime";
import type { PetCells } from "./pet-cells";

/** The interval of the pet's pointer and window polls. */
const POLL_MS = 50;

export interface PetModuleDeps {
  cells: PetCells;
  host: Pick<HostApi, "getForegroundApp"> &
    ClickThroughHost &
    PanelControllerOptions["host"] &
    ContextMenuHost &
    PointerSampleHost &
    DizzinessHost &
    LeanHost &
    KeeperHost & { window: Pick<HostApi["window"], "polledCursorPosition"> };
  runtime: Runtime;
  /** Frames for the one-off class changes of the reactions. */
  frames: FrameScheduler;
  /** Frames for the steps of carries and flights. */
  motionFrames: FrameScheduler;
  /** Whether the pet is on screen; the document's own visibility unless given. */
  visibility?: PageVisibility;
  /** The page's one placement; carries and flights move the window through it. */
  placement: Pick<Placement, "screenRects" | "setWindowPosition" | "saveCurrentPosition"> &
    PanelControllerOptions["placement"] &
    KeeperPlacement;
}

export type ProducedInputs = MoodView &
  TouchView &
  Pick<FigureInputs, "foregroundApp"> &
  Pick<FigureInputs, "motion"> &
  Pick<FigureInputs, "gaze" | "near" | "dizzyPhase" | "lean">;

export interface PetModules {
  /** The figure inputs the modules publish now. */
  inputs: ProducedInputs;
  mood: MoodEngineHandle;
  touch: TouchReactionsHandle;
  /** The body's pointer handlers and the cells capturingRef, carryingRef and physicsActiveRef. */
  gestures: GesturesHandle;
  /** `open` and the card's layout, mirrored into panelOpenRef and panelSideRef at every draw. */
  panel: PanelHandle;
  /** The body's context-menu handler, the same on every draw. */
  onContextMenu: (event: MouseEvent) => void;
}

export function usePetModules({
  cells,
  host,
  runtime,
  frames,
  motionFrames,
  visibility = documentVisibility,
  placement,
}: PetModuleDeps): PetModules {
  // The polls below matter only while the pet is on screen: while it is hidden they wait. So do
  // the moods: a hidden pet that went on drifting would restyle a figure nobody sees.
  const [onScreen] = useState(() => onScreenRuntime(runtime, visibility));
  // The 50 ms polls of modules 5 to 9 tick together, so the host queries they share go once.
  const [pollClock] = useState(() => new PollClock(onScreen, POLL_MS));
  // The polls read the pointer from the host's reports of its moves; a carry asks the host at
  // every frame, since the window follows the pointer exactly.
  const pollHost = useMemo(
    () => ({
      ...host,
      window: { ...host.window, cursorPosition: host.window.polledCursorPosition },
    }),
    [host],
  );
  //  1. touch reactions: the figure's bop, eye and annoyance values. They are created before the
  //     mood engine, so they request poke sleeps through the forwarder cell.
  const requestPokeSleep = useCallback(() => cells.pokeSleepRef.current(), [cells]);
  const touch = useTouchReactions({ onRequestPokeSleep: requestPokeSleep, runtime, frames });
  //  2. panel controller: open and the panel layout, mirrored into panelOpenRef and panelSideRef;
  //     draws the dismiss layer and the panel; pops up the context menu.
  const panel = usePanel({ placement, host, runtime });
  //  3. mood engine: reads overPetRef and nearCursorRef; gives the figure state and the sleep and
  //     wake details. Its timers and drives rest while the pet is hidden.
  const mood = useMoodEngine({
    overPetRef: cells.overPetRef,
    nearCursorRef: cells.nearCursorRef,
    onAwakeClick: touch.handleAwakeClick,
    onPokeSleepTap: touch.bop,
    onSleep: touch.reset,
    runtime: onScreen,
  });
  cells.pokeSleepRef.current = mood.forcePokeSleep;
  //  4. gesture and physics controller: the figure's four pointer handlers and motion; taps go to
  //     mood.pet, long petting to the affection pick, and hard wall bumps through the gate of
  //     touch/wall-bump-gate.
  const [wallBumpGate] = useState(() =>
    createWallBumpGate({
      busyRef: cells.busyRef,
      dizzyPhaseRef: cells.dizzyPhaseRef,
      applyWallBump: moodDrives.applyWallBump,
      handleWallBump: touch.handleWallBump,
    }),
  );
  // The controller calls the handlers given at the newest draw, so `mood.state` below is the
  // state of the last draw.
  const gestures = useGestures({
    host,
    placement,
    runtime,
    frames: motionFrames,
    onTap: () => {
      // The panel toggle runs first, before the mood engine hears of the tap.
      panel.tap();
      mood.pet();
    },
    onLongPet: () => {
      if (mood.state === "SLEEPING") return;
      moodDrives.applyLongPet();
      mood.setState(moodDrives.pickAffection());
    },
    onCarryEnd: () => cells.flushReleaseRef.current?.(),
    onWallBump: wallBumpGate,
  });
  // The panel closes when a carry begins; the context menu stays shut during one.
  useCloseOnCarry(gestures.motion.carrying, panel.close);
  const onContextMenu = useContextMenu(host, gestures.carryingRef);
  //  5. gaze tracker: gaze and near; near is copied into nearCursorRef at every draw.
  const { gaze, near } = useGazeTracker(mood.state, {
    host: pollHost,
    physicsActiveRef: gestures.physicsActiveRef,
    runtime,
    pollClock,
  });
  //  6. dizziness detector: dizzyPhase, mirrored into dizzyPhaseRef; writes busyRef and
  //     flushReleaseRef; calls touch.reset when the pet gets dizzy.
  const dizzyPhase = useDizzinessDetector(mood.state, {
    host,
    carryingRef: gestures.carryingRef,
    busyRef: cells.busyRef,
    flushReleaseRef: cells.flushReleaseRef,
    onDizzy: touch.reset,
    runtime,
    pollClock,
  });
  //  7. lean tracker: lean.
  const lean = useLeanTracker({
    host: pollHost,
    capturingRef: gestures.capturingRef,
    physicsActiveRef: gestures.physicsActiveRef,
    runtime,
    pollClock,
  });
  //  8. foreground-app reaction: the icon of the application in front, now and then.
  const foregroundApp = useForegroundApp(mood.state, { host, runtime: onScreen });
  //  9. click-through: writes overPetRef; reads panelOpenRef.
  useClickThrough({
    capturingRef: gestures.capturingRef,
    overPetRef: cells.overPetRef,
    panelOpenRef: cells.panelOpenRef,
    host: pollHost,
    runtime,
    pollClock,
  });
  // 10. on-screen keeper: moves the window back through the placement when it is mostly off
  //     every screen.
  useOnScreenKeeper({ host, placement, carryingRef: gestures.carryingRef, runtime: onScreen });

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
      motion: gestures.motion,
      gaze,
      near,
      dizzyPhase,
      lean,
    },
    mood,
    touch,
    gestures,
    panel,
    onContextMenu,
  };
}
