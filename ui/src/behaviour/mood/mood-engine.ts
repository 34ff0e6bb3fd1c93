import type { Runtime } from "../../host/runtime";
import type { EyeSide, FigureInputs, SleepEyeStyle } from "../../presentation/figure/figure-inputs";
import type { PetState } from "../pet-state";
import { DRIVE_EVENTS, type MoodContext, type MoodDrives } from "./drives";
import { MOOD_TABLE } from "./mood-table";
import { pickNextState } from "./next-state";
import { randomInt } from "../../shared/random";
import { TimerSlot } from "../../shared/timer-slot";
import { ViewStore } from "../../shared/view-store";

/** What the engine publishes for the pet figure. */
export type MoodView = Pick<
  FigureInputs,
  "state" | "sleepEyeStyle" | "wakeEyePhase" | "wakeReaction" | "wakePeekEye"
>;

export interface MoodEngineOptions {
  runtime: Runtime;
  drives: MoodDrives;
  initialState?: PetState;
  overPetRef?: { readonly current: boolean };
  nearCursorRef?: { readonly current: boolean };
  /** A tap reached an awake pet, or ended a peek. */
  onAwakeClick?: () => void;
  /** The pet was tapped during a poke sleep. */
  onPokeSleepTap?: () => void;
  /** The pet is about to be sent to sleep. */
  onSleep?: () => void;
}

// After a tap the pet keeps its mood this long before deciding afresh.
const INTERACTION_HOLD_MS = 10_000;
const DRIVE_TICK_MS = 4_000;
const PEEK_MS: readonly [number, number] = [2_000, 3_000];
const TIMED_REACTION_MS = {
  annoyed: [1_500, 2_500],
  sleepy: [1_800, 2_800],
} as const;
// A poke-slept pet opens its left eye, then both, then wakes.
const WAKE_LEFT_EYE_MS = 2_500;
const WAKE_BOTH_EYES_MS = 1_000;
const WAKE_UP_MS = 350;

/**
 * Decides the pet's mood. One main timer moves from mood to mood by weighted draws that the
 * drives tilt; taps, a forced poke sleep and the long-pet handler feed it.
 */
export class MoodEngine {
  private readonly store: ViewStore<MoodView>;
  private readonly mainTimer: TimerSlot;
  private readonly wakeSequenceTimer: TimerSlot;
  private readonly wakeReactionTimer: TimerSlot;
  private readonly driveTick: TimerSlot;
  private readonly runtime: Runtime;
  private readonly drives: MoodDrives;
  // The state is kept here as well as in the view so that timers and taps act on the
  // newest mood even before the view has been redrawn.
  private current: PetState;
  private pokeSleep = false;
  private peek = false;
  private holdUntil = 0;

  constructor(private readonly options: MoodEngineOptions) {
    this.runtime = options.runtime;
    this.drives = options.drives;
    this.current = options.initialState ?? "IDLE";
    this.store = new ViewStore<MoodView>({
      state: this.current,
      sleepEyeStyle: this.current === "SLEEPING" ? this.drawSleepEyes() : null,
      wakeEyePhase: "none",
      wakeReaction: "none",
      wakePeekEye: null,
    });
    this.mainTimer = new TimerSlot(this.runtime);
    this.wakeSequenceTimer = new TimerSlot(this.runtime);
    this.wakeReactionTimer = new TimerSlot(this.runtime);
    this.driveTick = new TimerSlot(this.runtime);
  }

  get view(): MoodView {
    return this.store.current;
  }

  subscribe(listener: (view: MoodView) => void): () => void {
    return this.store.subscribe(listener);
  }

  mount(): void {
    this.scheduleMain();
    this.startDriveTick();
  }

  unmount(): void {
    this.mainTimer.cancel();
    this.wakeSequenceTimer.cancel();
    this.wakeReactionTimer.cancel();
    this.driveTick.cancel();
  }

  /** A tap on the pet. */
  readonly pet = (): void => {
    if (this.current !== "SLEEPING") {
      this.clearWakeReaction();
      if (this.current !== "IDLE") this.enter("IDLE");
      this.options.onAwakeClick?.();
    } else if (this.pokeSleep) {
      this.options.onPokeSleepTap?.();
      this.restartWakeSequence();
    } else if (this.peek) {
      this.clearWakeReaction();
      this.enter("IDLE");
      this.options.onAwakeClick?.();
    } else {
      this.wakeFromNaturalSleep();
    }
    this.interaction();
  };

  /** Enters `state` now, as the long-pet handler asks. */
  readonly setState = (state: PetState): void => {
    this.wakeSequenceTimer.cancel();
    this.clearWakeReaction();
    this.enter(state);
    this.scheduleMain();
  };

  /** Sends a fed-up pet into a nap from which only the wake sequence brings it back. */
  readonly forcePokeSleep = (): void => {
    this.wakeSequenceTimer.cancel();
    this.clearWakeReaction();
    this.enter("SLEEPING", { sleepEyes: "line", pokeSleep: true });
    this.interaction();
    this.restartWakeSequence();
  };

  private context(): MoodContext {
    return {
      overPet: this.options.overPetRef?.current ?? false,
      nearCursor: this.options.nearCursorRef?.current ?? false,
      calm: MOOD_TABLE[this.current].calm,
    };
  }

  private drawSleepEyes(): SleepEyeStyle {
    return this.runtime.random() < 0.5 ? "arc" : "line";
  }

  private drawDuration(state: PetState): number {
    const [min, max] = MOOD_TABLE[state].duration;
    return randomInt(this.runtime, min, max);
  }

  private enter(
    state: PetState,
    sleep: { sleepEyes?: SleepEyeStyle; pokeSleep?: boolean } = {},
  ): void {
    if (state === "SLEEPING") this.options.onSleep?.();
    if (state !== this.current) {
      if (this.current === "ANGRY") this.drives.apply(DRIVE_EVENTS.leavingAngry);
      this.drives.apply(MOOD_TABLE[state].entering);
    }
    this.current = state;
    if (state === "SLEEPING") {
      this.pokeSleep = sleep.pokeSleep === true;
      this.store.update({
        state,
        sleepEyeStyle: sleep.sleepEyes ?? this.drawSleepEyes(),
        wakeEyePhase: "none",
      });
    } else {
      this.pokeSleep = false;
      this.wakeSequenceTimer.cancel();
      this.store.update({ state, sleepEyeStyle: null, wakeEyePhase: "none" });
    }
  }

  private clearWakeReaction(): void {
    this.wakeReactionTimer.cancel();
    this.peek = false;
    this.store.update({ wakeReaction: "none", wakePeekEye: null });
  }

  private scheduleMain(): void {
    const remaining = Math.max(0, this.holdUntil - this.runtime.now());
    const delay =
      this.current === "ANGRY" || remaining === 0 ? this.drawDuration(this.current) : remaining;
    this.mainTimer.start(delay, this.onMainTimer);
  }

  private readonly onMainTimer = (): void => {
    // The mood is frozen during a poke sleep and a peek; anger alone ignores the hold.
    const held = this.current !== "ANGRY" && this.runtime.now() < this.holdUntil;
    if (!this.pokeSleep && !this.peek && !held) {
      this.enter(pickNextState(this.current, this.context(), this.drives, this.runtime));
      this.clearWakeReaction();
    }
    this.scheduleMain();
  };

  private startDriveTick(): void {
    this.driveTick.start(DRIVE_TICK_MS, () => {
      this.drives.update(this.context());
      this.startDriveTick();
    });
  }

  private interaction(): void {
    this.holdUntil = this.runtime.now() + INTERACTION_HOLD_MS;
    this.drives.apply(DRIVE_EVENTS.interaction);
    this.scheduleMain();
  }

  private wakeFromNaturalSleep(): void {
    const angryChance = Math.min(1, Math.max(0, 0.25 + 0.35 * this.drives.values.grumpy));
    const third = (1 - angryChance) / 3;
    const r = this.runtime.random();
    if (r < angryChance) {
      this.drives.apply(DRIVE_EVENTS.angryWake);
      this.clearWakeReaction();
      this.enter("ANGRY");
      // Stays until the wake reaction is next cleared, at the latest when the anger ends.
      this.store.update({ wakeReaction: "angry" });
    } else if (r < angryChance + third) {
      this.enter("IDLE");
      this.showTimedReaction("annoyed");
    } else if (r < angryChance + 2 * third) {
      this.enter("IDLE");
      this.showTimedReaction("sleepy");
    } else {
      this.startPeek();
    }
  }

  private startPeek(): void {
    this.wakeReactionTimer.cancel();
    this.peek = true;
    const eye: EyeSide = this.runtime.random() < 0.5 ? "left" : "right";
    this.store.update({ wakeReaction: "peek", wakePeekEye: eye });
    this.wakeReactionTimer.start(randomInt(this.runtime, ...PEEK_MS), () => {
      this.peek = false;
      this.store.update({ wakeReaction: "none", wakePeekEye: null });
      this.scheduleMain();
    });
  }

  private showTimedReaction(kind: "annoyed" | "sleepy"): void {
    this.wakeReactionTimer.cancel();
    this.peek = false;
    this.store.update({ wakeReaction: kind, wakePeekEye: null });
    const [min, max] = TIMED_REACTION_MS[kind];
    this.wakeReactionTimer.start(randomInt(this.runtime, min, max), () => {
      this.store.update({ wakeReaction: "none" });
    });
  }

  private restartWakeSequence(): void {
    this.wakeSequenceTimer.cancel();
    if (!this.pokeSleep) return;
    this.store.update({ wakeEyePhase: "none" });
    this.wakeSequenceTimer.start(WAKE_LEFT_EYE_MS, () => {
      if (!this.stillPokeSleeping()) return;
      this.store.update({ wakeEyePhase: "left" });
      this.wakeSequenceTimer.start(WAKE_BOTH_EYES_MS, () => {
        if (!this.stillPokeSleeping()) return;
        this.store.update({ wakeEyePhase: "both" });
        this.wakeSequenceTimer.start(WAKE_UP_MS, () => {
          this.pokeSleep = false;
          this.store.update({ wakeEyePhase: "none" });
          this.enter("IDLE");
          this.scheduleMain();
        });
      });
    });
  }

  private stillPokeSleeping(): boolean {
    return this.pokeSleep && this.current === "SLEEPING";
  }
}
