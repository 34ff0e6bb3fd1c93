// Everything the pet figure draws from, with the values its producers publish at rest. The
// figure keeps no state; the pet root hands it these on every draw.
import type { PetForm, PetState } from "../../behaviour/pet-state";
import type { ForegroundApp } from "../../host/host-types";

export type SleepEyeStyle = "arc" | "line";
export type WakeEyePhase = "none" | "left" | "both";
export type WakeReaction = "none" | "peek" | "sleepy" | "annoyed" | "angry";
export type EyeSide = "left" | "right";
export type DizzyPhase = "none" | "dizzy" | "shake";
export type CalmingFrom = "none" | "eyes" | "annoy" | "angry";

/** Pupil offset in px: x within −4..4, y within −3..8. */
export interface Gaze {
  x: number;
  y: number;
}

export interface Lean {
  shiftX: number;
  shiftY: number;
  roll: number;
  tipDeg: number;
  nearCenter: boolean;
}

export interface Motion {
  tipDeg: number;
  stretchAlong: number;
  stretchPerp: number;
  stretchAngleDeg: number;
  gazeApartPx: number;
  limbSwingDeg: number;
  limbLiftDeg: number;
  carrying: boolean;
  flinging: boolean;
}

export interface FigureInputs {
  state: PetState;
  sleepEyeStyle: SleepEyeStyle | null;
  wakeEyePhase: WakeEyePhase;
  wakeReaction: WakeReaction;
  wakePeekEye: EyeSide | null;
  gaze: Gaze;
  near: boolean;
  dizzyPhase: DizzyPhase;
  lean: Lean;
  motion: Motion;
  foregroundApp: ForegroundApp | null;
  bopping: boolean;
  eyeLevel: number;
  annoyLevel: number;
  calming: boolean;
  calmingFrom: CalmingFrom;
  clickAngry: boolean;
  coolingFromAngry: boolean;
  hue: number;
  form: PetForm;
}

export const REST_GAZE: Gaze = { x: 0, y: 0 };

export const REST_LEAN: Lean = { shiftX: 0, shiftY: 0, roll: 0, tipDeg: 0, nearCenter: true };

export const REST_MOTION: Motion = {
  tipDeg: 0,
  stretchAlong: 1,
  stretchPerp: 1,
  stretchAngleDeg: 0,
  gazeApartPx: 0,
  limbSwingDeg: 0,
  limbLiftDeg: 0,
  carrying: false,
  flinging: false,
};

/** An idle, upright pet with centred pupils. */
export const NEUTRAL_FIGURE_INPUTS: FigureInputs = {
  state: "IDLE",
  sleepEyeStyle: null,
  wakeEyePhase: "none",
  wakeReaction: "none",
  wakePeekEye: null,
  gaze: REST_GAZE,
  near: false,
  dizzyPhase: "none",
  lean: REST_LEAN,
  motion: REST_MOTION,
  foregroundApp: null,
  bopping: false,
  eyeLevel: 0,
  annoyLevel: 0,
  calming: false,
  calmingFrom: "none",
  clickAngry: false,
  coolingFromAngry: false,
  hue: 330,
  form: "blob",
};
