import { browserRuntime, type Runtime } from "../../host/runtime";

/** The five drives that tilt the choice of the next mood, each kept within 0 and 1. */
export interface PetDrives {
  tired: number;
  lonely: number;
  playful: number;
  grumpy: number;
  curious: number;
}

/** What the engine knows about the user's pointer and the current mood when it decides. */
export interface MoodContext {
  overPet: boolean;
  nearCursor: boolean;
  calm: boolean;
}

/** A change of the drives: `set` values are written first, then `add` values are added. */
export interface DriveEffect {
  set?: Partial<PetDrives>;
  add?: Partial<PetDrives>;
  /** The event counts as attention, so the pet stops feeling neglected for a while. */
  petted?: boolean;
}

export const INITIAL_DRIVES: Readonly<PetDrives> = {
  tired: 0.12,
  lonely: 0.18,
  playful: 0.28,
  grumpy: 0.05,
  curious: 0.15,
};

export const DRIVE_EVENTS = {
  interaction: {
    add: { tired: -0.06, lonely: -0.22, playful: 0.14, grumpy: -0.08 },
    petted: true,
  },
  longPet: {
    add: { tired: -0.04, lonely: -0.12, playful: 0.2, grumpy: -0.1 },
    petted: true,
  },
  wallBump: { add: { tired: 0.03, playful: -0.06, grumpy: 0.22 } },
  angryWake: { add: { tired: 0.05, playful: -0.08, grumpy: 0.18 } },
  leavingAngry: { add: { grumpy: -0.25 } },
} satisfies Record<string, DriveEffect>;

// A long gap (a suspended machine, a throttled page) counts as at most this much time, so
// the pet does not wake up exhausted and lonely from one huge step.
const MAX_UPDATE_SECONDS = 45;
// After this long without attention the pet grows lonely instead of content.
const LONELY_AFTER_MS = 25_000;

const DRIVE_NAMES = Object.keys(INITIAL_DRIVES) as (keyof PetDrives)[];

/** How much the hour counts as night: fully late at night, partly in the evening and morning. */
export function nightFactor(hour: number): number {
  if (hour >= 22 || hour < 7) return 1;
  if (hour >= 20 || hour < 9) return 0.45;
  return 0;
}

function clamp01(value: number): number {
  return Math.min(1, Math.max(0, value));
}

/**
 * The drives and their two clocks. They are never saved: one set lives as long as the
 * document, shared by the engine, its drive tick and the long-pet and wall-bump handlers.
 */
export class MoodDrives {
  readonly values: PetDrives = { ...INITIAL_DRIVES };
  lastPettingTime: number;
  lastDriveUpdate: number;

  constructor(private readonly runtime: Runtime) {
    this.lastPettingTime = runtime.now();
    this.lastDriveUpdate = runtime.now();
  }

  nightFactor(): number {
    return nightFactor(this.runtime.hour());
  }

  /** Lets the drives drift for the time since the last update. */
  update(context: MoodContext): void {
    const now = this.runtime.now();
    const dt = Math.min(MAX_UPDATE_SECONDS, Math.max(0, (now - this.lastDriveUpdate) / 1000));
    this.lastDriveUpdate = now;
    if (dt === 0) return;
    const night = this.nightFactor();
    let lonelyRate: number;
    if (now - this.lastPettingTime > LONELY_AFTER_MS) lonelyRate = 1 / 80;
    else lonelyRate = context.overPet ? -1 / 50 : -1 / 200;
    this.apply({
      add: {
        tired: dt * ((context.calm ? 1 / 100 : -1 / 160) + night / 400),
        lonely: dt * lonelyRate,
        playful: dt * (-1 / 160),
        curious: dt * (context.nearCursor ? 1 / 35 : -1 / 55),
        grumpy: dt * (-1 / 70),
      },
    });
  }

  apply(effect: DriveEffect): void {
    Object.assign(this.values, effect.set);
    for (const name of DRIVE_NAMES) {
      this.values[name] = clamp01(this.values[name] + (effect.add?.[name] ?? 0));
    }
    if (effect.petted) this.lastPettingTime = this.runtime.now();
  }

  // The next three are handed to other modules (the gesture controller, the wall-bump gate)
  // and called there on their own, so they are bound to these drives once, here.

  readonly applyLongPet = (): void => {
    this.apply(DRIVE_EVENTS.longPet);
  };

  readonly applyWallBump = (): void => {
    this.apply(DRIVE_EVENTS.wallBump);
  };

  /** The mood a long pet turns into: hearts for a lonely pet, happiness for a playful one. */
  readonly pickAffection = (): "HEARTS" | "HAPPY" => {
    const hearts = 0.35 + 1.4 * this.values.lonely;
    const happy = 0.35 + 1.4 * this.values.playful;
    return this.runtime.random() * (hearts + happy) < hearts ? "HEARTS" : "HAPPY";
  };
}

/** The drives of this document. */
export const moodDrives = new MoodDrives(browserRuntime);
