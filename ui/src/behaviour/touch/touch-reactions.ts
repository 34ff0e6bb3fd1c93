import type { Runtime } from "../../host/runtime";
import type { CalmingFrom, FigureInputs } from "../../presentation/figure/figure-inputs";
import { randomInt } from "../../shared/random";
import { TimerSlot } from "../../shared/timer-slot";
import { ViewStore } from "../../shared/view-store";

/** What the touch reactions publish for the pet figure. */
export type TouchView = Pick<
  FigureInputs,
  | "bopping"
  | "eyeLevel"
  | "annoyLevel"
  | "clickAngry"
  | "coolingFromAngry"
  | "calming"
  | "calmingFrom"
>;

/** The display's frame callbacks, so that a class change is seen for at least one frame. */
export interface FrameScheduler {
  requestFrame(callback: () => void): number;
  cancelFrame(id: number): void;
}

export const browserFrames: FrameScheduler = {
  requestFrame: (callback) => window.requestAnimationFrame(() => callback()),
  cancelFrame: (id) => window.cancelAnimationFrame(id),
};

export interface TouchReactionsOptions {
  runtime: Runtime;
  frames: FrameScheduler;
  /** The pet is fed up and should be sent into a poke sleep. */
  onRequestPokeSleep?: () => void;
}

type Mode = "none" | "eyes" | "annoy";
type Temper = "annoyed" | "angry";
type Range = readonly [number, number];

const EYES_CHANCE = 0.07;
// The next 0.07 of the draw starts annoyance.
const ANNOY_CHANCE_END = 0.14;
const MAX_LEVEL = 5;
const ANGER_HITS: Range = [11, 18];
const FLASHES_UNTIL_FED_UP = 2;
const FED_UP_TAPS: Range = [10, 16];
const ANGRY_FLASH_MS: Range = [900, 1_200];
const COOLING_MS = 600;
const BOP_MS = 280;
const CALM_DOWN_MS: Range = [4_000, 5_000];
const CALMING_MS = 700;
const WALL_BUMP_CHANCE = 0.4;
const WALL_BUMP_LEVEL = 3;
const WALL_BUMP_MS: Range = [1_000, 2_000];

const RESTING: TouchView = {
  bopping: false,
  eyeLevel: 0,
  annoyLevel: 0,
  clickAngry: false,
  coolingFromAngry: false,
  calming: false,
  calmingFrom: "none",
};

/**
 * How an awake pet answers pokes and wall bumps: a bop on every tap, now and then the eyes
 * reaction or an annoyance that flares into angry flashes and ends in a forced nap.
 */
export class TouchReactions {
  private readonly store = new ViewStore<TouchView>(RESTING);
  private readonly runtime: Runtime;
  private readonly bopTimer: TimerSlot;
  private readonly calmDownTimer: TimerSlot;
  private readonly calmingTimer: TimerSlot;
  private readonly angerTimer: TimerSlot;
  private readonly coolingTimer: TimerSlot;
  private readonly wallBumpTimer: TimerSlot;
  private readonly bopFrame: TimerSlot;
  private readonly calmingFrame: TimerSlot;

  private mode: Mode = "none";
  // Working copies of the published levels and flashes. They change at once; calming lets
  // the figure see the old ones for one more frame.
  private eyeLevel = 0;
  private annoyLevel = 0;
  private clickAngry = false;
  private coolingFromAngry = false;
  private hitCount = 0;
  private temper: Temper = "annoyed";
  private angerThreshold = 0;
  private angerCount = 0;
  private fedUpTaps = 0;
  private pokeSleepThreshold: number;
  // The annoyance came from a wall bump and no tap has followed yet.
  private wallBump = false;

  constructor(private readonly options: TouchReactionsOptions) {
    this.runtime = options.runtime;
    this.bopTimer = new TimerSlot(this.runtime);
    this.calmDownTimer = new TimerSlot(this.runtime);
    this.calmingTimer = new TimerSlot(this.runtime);
    this.angerTimer = new TimerSlot(this.runtime);
    this.coolingTimer = new TimerSlot(this.runtime);
    this.wallBumpTimer = new TimerSlot(this.runtime);
    const frames = options.frames;
    const frameScheduler = {
      setTimeout: (callback: () => void) => frames.requestFrame(callback),
      clearTimeout: (id: number) => frames.cancelFrame(id),
    };
    this.bopFrame = new TimerSlot(frameScheduler);
    this.calmingFrame = new TimerSlot(frameScheduler);
    this.pokeSleepThreshold = this.draw(FED_UP_TAPS);
  }

  get view(): TouchView {
    return this.store.current;
  }

  subscribe(listener: (view: TouchView) => void): () => void {
    return this.store.subscribe(listener);
  }

  mount(): void {
    // Nothing runs until the first tap or bump.
  }

  unmount(): void {
    this.cancelEverything();
  }

  /** A tap on an awake pet. */
  readonly handleAwakeClick = (): void => {
    this.calmingTimer.cancel();
    this.wallBumpTimer.cancel();
    this.wallBump = false;
    this.store.update({ calming: false, calmingFrom: "none" });
    this.bop();
    if (this.mode === "eyes") {
      this.stopCooling();
      this.eyeLevel = Math.min(MAX_LEVEL, this.eyeLevel + 1);
    } else if (this.mode === "annoy") {
      this.annoyanceTap();
    } else {
      this.stopCooling();
      const u = this.runtime.random();
      if (u < EYES_CHANCE) {
        this.mode = "eyes";
        this.eyeLevel = 1;
      } else if (u < ANNOY_CHANCE_END) {
        this.startAnnoyance();
      }
    }
    this.publishLevels();
    this.scheduleCalmDown();
  };

  /** Plays the bop once more; a bop during a bop starts the animation again. */
  readonly bop = (): void => {
    this.bopTimer.cancel();
    this.store.update({ bopping: false });
    // The class must be gone for a frame, or the animation would not play again.
    this.bopFrame.start(0, () => {
      this.store.update({ bopping: true });
      this.bopTimer.start(BOP_MS, () => this.store.update({ bopping: false }));
    });
  };

  /** A hard hit against a screen edge; true when the pet shows annoyance for it. */
  readonly handleWallBump = (): boolean => {
    const alreadyAnnoyed =
      this.annoyLevel > 0 || this.temper === "angry" || this.mode === "annoy" || this.wallBump;
    if (this.runtime.random() >= WALL_BUMP_CHANCE) return alreadyAnnoyed;
    if (this.temper !== "angry" && !this.wallBump && this.mode !== "annoy") {
      this.calmingTimer.cancel();
      this.calmDownTimer.cancel();
      this.wallBumpTimer.cancel();
      this.store.update({ calming: false, calmingFrom: "none" });
      this.stopCooling();
      this.wallBump = true;
      this.mode = "annoy";
      this.eyeLevel = 0;
      this.annoyLevel = WALL_BUMP_LEVEL;
      this.hitCount = 0;
      this.temper = "annoyed";
      this.angerCount = 0;
      // The poke-sleep threshold keeps its draw.
      this.fedUpTaps = 0;
      this.angerThreshold = this.draw(ANGER_HITS);
      this.clickAngry = false;
      this.publishLevels();
      this.wallBumpTimer.start(this.draw(WALL_BUMP_MS), () => {
        if (this.wallBump) this.startCalming();
      });
    }
    return true;
  };

  /** Clears every reaction at once, without a calming transition. */
  readonly reset = (): void => {
    this.mode = "none";
    this.eyeLevel = 0;
    this.annoyLevel = 0;
    this.wallBump = false;
    this.clearAnnoyanceDetails();
    // The frames go too: a reset usually puts the pet to sleep, often from inside the tap
    // whose bop is still waiting for its frame, and nothing may play on a sleeping pet.
    this.cancelEverything();
    this.store.update({ ...this.levels(), calming: false, calmingFrom: "none", bopping: false });
  };

  private cancelEverything(): void {
    for (const slot of [
      this.bopTimer,
      this.calmDownTimer,
      this.calmingTimer,
      this.angerTimer,
      this.coolingTimer,
      this.wallBumpTimer,
      this.bopFrame,
      this.calmingFrame,
    ]) {
      slot.cancel();
    }
  }

  private get fedUp(): boolean {
    return this.angerCount >= FLASHES_UNTIL_FED_UP;
  }

  private draw([min, max]: Range): number {
    return randomInt(this.runtime, min, max);
  }

  private levels(): Partial<TouchView> {
    return {
      eyeLevel: this.eyeLevel,
      annoyLevel: this.annoyLevel,
      clickAngry: this.clickAngry,
      coolingFromAngry: this.coolingFromAngry,
    };
  }

  private publishLevels(): void {
    this.store.update(this.levels());
  }

  private requestPokeSleep(): void {
    this.options.onRequestPokeSleep?.();
  }

  private stopCooling(): void {
    this.coolingTimer.cancel();
    this.coolingFromAngry = false;
  }

  private clearAnnoyanceDetails(): void {
    this.angerTimer.cancel();
    this.stopCooling();
    this.hitCount = 0;
    this.temper = "annoyed";
    this.angerThreshold = 0;
    this.angerCount = 0;
    this.fedUpTaps = 0;
    this.pokeSleepThreshold = this.draw(FED_UP_TAPS);
    this.clickAngry = false;
  }

  private startAnnoyance(): void {
    this.angerTimer.cancel();
    this.stopCooling();
    this.mode = "annoy";
    this.annoyLevel = 1;
    this.hitCount = 1;
    this.temper = "annoyed";
    this.angerCount = 0;
    this.fedUpTaps = 0;
    this.pokeSleepThreshold = this.draw(FED_UP_TAPS);
    this.angerThreshold = this.draw(ANGER_HITS);
    this.clickAngry = false;
  }

  private annoyanceTap(): void {
    this.stopCooling();
    this.annoyLevel = Math.min(MAX_LEVEL, this.annoyLevel + 1);
    this.hitCount += 1;
    if (this.temper === "angry") {
      this.clickAngry = true;
    } else if (this.fedUp) {
      this.clickAngry = false;
      this.fedUpTaps += 1;
      if (this.fedUpTaps >= this.pokeSleepThreshold) this.requestPokeSleep();
    } else if (this.hitCount >= this.angerThreshold) {
      this.startAngryFlash();
    } else {
      this.clickAngry = false;
    }
  }

  private startAngryFlash(): void {
    this.angerTimer.cancel();
    this.stopCooling();
    this.temper = "angry";
    this.angerCount += 1;
    this.clickAngry = true;
    this.angerTimer.start(this.draw(ANGRY_FLASH_MS), () => {
      if (this.mode !== "annoy") return;
      this.temper = "annoyed";
      this.clickAngry = false;
      this.coolingFromAngry = true;
      if (!this.fedUp) {
        this.angerThreshold = this.hitCount + this.draw(ANGER_HITS);
      } else {
        this.angerThreshold = Infinity;
        this.fedUpTaps = 0;
        this.pokeSleepThreshold = this.draw(FED_UP_TAPS);
        this.calmDownTimer.start(this.draw(CALM_DOWN_MS), () => {
          if (this.mode === "annoy" && this.fedUp) this.requestPokeSleep();
        });
      }
      this.publishLevels();
      this.coolingTimer.start(COOLING_MS, () => {
        this.coolingFromAngry = false;
        this.publishLevels();
      });
    });
  }

  private scheduleCalmDown(): void {
    this.calmDownTimer.cancel();
    if ((this.eyeLevel === 0 && this.annoyLevel === 0) || this.wallBump) return;
    if (this.mode === "annoy" && this.fedUp) {
      this.calmDownTimer.start(this.draw(CALM_DOWN_MS), () => this.requestPokeSleep());
    } else {
      this.calmDownTimer.start(this.draw(CALM_DOWN_MS), () => this.startCalming());
    }
  }

  private startCalming(): void {
    this.calmDownTimer.cancel();
    this.calmingTimer.cancel();
    this.wallBumpTimer.cancel();
    this.wallBump = false;
    let from: CalmingFrom = "none";
    if (this.annoyLevel > 0) from = this.temper === "angry" ? "angry" : "annoy";
    else if (this.eyeLevel > 0) from = "eyes";
    this.mode = "none";
    this.eyeLevel = 0;
    this.annoyLevel = 0;
    this.clearAnnoyanceDetails();
    this.store.update({ calmingFrom: from, calming: true });
    // The figure draws one frame with `calming` on and the old levels, so that the levels
    // ease back instead of jumping.
    this.calmingFrame.start(0, () => this.publishLevels());
    this.calmingTimer.start(CALMING_MS, () => {
      this.store.update({ calming: false, calmingFrom: "none" });
    });
  }
}
