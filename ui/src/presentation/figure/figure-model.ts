// What the figure derives from its inputs: the root's class list, its fourteen view variables, its
// accessible label, the hue of the layers that paint with it and the inline geometry of the inner
// layers. How each of these looks is the style sheet's business; this module only decides which
// are present and their values.
import type { FigureInputs } from "./figure-inputs";

const EYE_TOP = 37;
const EYE_SIDE_INSET = 23;
/** Sleeping and stretching eyes sit lower in the face. */
const LOW_EYE_DROP = 5;
const TIP_TO_TWIST = 1.35;
const BLUSH_SHIFT = 1.15;
const APP_ICON_SHIFT = 0.85;
/** The outer-arm classes ignore tilts this small, so an upright pet never flickers its arms. */
const OUTER_ARM_TILT = 0.25;
const FULL_ANNOY_LEVEL = 5;
const ANNOYED_WAKE_T = 0.55;
const CALMING_MS = 700;
const EYE_MOVE_MS = 120;

export type StyleValues = Record<string, string>;

export interface FigureModel {
  className: string;
  label: string;
  /** The view variables of the root layer. */
  variables: StyleValues;
  /** The hue, set on each layer that paints with it rather than handed down from the root. */
  paint: StyleValues;
  tip: StyleValues;
  eyes: StyleValues;
  blushes: StyleValues;
  appIconWrap: StyleValues;
  leftEye: StyleValues;
  rightEye: StyleValues;
}

export function totalTilt(inputs: FigureInputs): number {
  return inputs.lean.tipDeg + inputs.motion.tipDeg;
}

export function hasAnnoyedLook(inputs: FigureInputs): boolean {
  const { annoyLevel, coolingFromAngry, wakeReaction, calming, calmingFrom } = inputs;
  return (
    annoyLevel > 0 ||
    coolingFromAngry ||
    wakeReaction === "annoyed" ||
    (calming && (calmingFrom === "annoy" || calmingFrom === "angry"))
  );
}

export function hasAngryLook(inputs: FigureInputs): boolean {
  const { dizzyPhase, state, clickAngry, coolingFromAngry, calming, calmingFrom } = inputs;
  return (
    dizzyPhase === "none" &&
    state !== "ANGRY" &&
    (clickAngry || coolingFromAngry || (calming && calmingFrom === "angry"))
  );
}

/** Only the lean's tip turns the face; the tilt of a carry turns the whole figure instead. */
function eyeTwist(inputs: FigureInputs): number {
  return -TIP_TO_TWIST * inputs.lean.tipDeg;
}

function rootClasses(inputs: FigureInputs): string[] {
  const { state, sleepEyeStyle, wakeEyePhase, wakeReaction, wakePeekEye, dizzyPhase } = inputs;
  const classes = ["pet", `pet--${state.toLowerCase()}`, `pet--form-${inputs.form}`];
  if (inputs.near) classes.push("pet--near");
  if (state === "SLEEPING" && sleepEyeStyle) classes.push(`pet--sleep-${sleepEyeStyle}`);
  if (wakeEyePhase !== "none") classes.push(`pet--wake-${wakeEyePhase}`);
  if (wakeReaction === "sleepy") classes.push("pet--wake-sleepy");
  if (wakeReaction === "peek" && wakePeekEye) {
    classes.push("pet--wake-peek", `pet--wake-peek-${wakePeekEye}`);
  }
  if (dizzyPhase !== "none") classes.push(dizzyPhase === "dizzy" ? "pet--dizzy" : "pet--shake");
  if (inputs.bopping) classes.push("pet--bop");
  if (inputs.motion.carrying || inputs.motion.flinging) classes.push("pet--drag-stretch");
  if (
    dizzyPhase === "none" &&
    state !== "ANGRY" &&
    hasAnnoyedLook(inputs) &&
    (!inputs.clickAngry || inputs.coolingFromAngry)
  ) {
    classes.push("pet--click-annoy");
  }
  // The angry look never holds in the ANGRY mood, so the class cannot appear twice.
  if (hasAngryLook(inputs)) classes.push("pet--angry");
  if (inputs.coolingFromAngry) classes.push("pet--angry-cool");
  if (inputs.calming) classes.push("pet--calming");
  if (!inputs.lean.nearCenter) {
    const tilt = totalTilt(inputs);
    if (tilt > OUTER_ARM_TILT) classes.push("pet--outer-arm-left");
    else if (tilt < -OUTER_ARM_TILT) classes.push("pet--outer-arm-right");
  }
  return classes;
}

function viewVariables(inputs: FigureInputs): StyleValues {
  const { gaze, motion } = inputs;
  const twist = eyeTwist(inputs);
  const annoyT =
    inputs.wakeReaction === "annoyed"
      ? ANNOYED_WAKE_T
      : Math.min(1, inputs.annoyLevel / FULL_ANNOY_LEVEL);
  // A cross face draws its eyes together, whatever the carry does to them.
  const gazeApart = hasAnnoyedLook(inputs) || hasAngryLook(inputs) ? 0 : motion.gazeApartPx;
  return {
    "--gaze-x": `${gaze.x}px`,
    "--gaze-y": `${gaze.y}px`,
    "--eye-twist": `${twist}`,
    "--limb-twist": `${-twist}`,
    "--dizzy-ms": "2000ms",
    "--annoy-t": `${annoyT}`,
    "--calm-ms": `${CALMING_MS}ms`,
    "--angry-cool-ms": "600ms",
    "--drag-along": `${motion.stretchAlong}`,
    "--drag-perp": `${motion.stretchPerp}`,
    "--drag-angle": `${motion.stretchAngleDeg}deg`,
    "--gaze-apart": `${gazeApart}px`,
    "--limb-swing": `${motion.limbSwingDeg}`,
    "--limb-lift": `${motion.limbLiftDeg}`,
  };
}

export function figureModel(inputs: FigureInputs): FigureModel {
  const { lean, motion, state, eyeLevel } = inputs;
  const twist = eyeTwist(inputs);
  const dragged = motion.carrying || motion.flinging;
  const eyeBaseTop =
    EYE_TOP + eyeLevel + (state === "SLEEPING" || state === "STRETCH" ? LOW_EYE_DROP : 0);
  const eyeInset = EYE_SIDE_INSET - eyeLevel;
  const eyeMs = inputs.calming ? CALMING_MS : EYE_MOVE_MS;
  const eyeTransition = ["top", "left", "right", "transform"]
    .map((property) => `${property} ${eyeMs}ms ease-out`)
    .join(", ");
  return {
    className: rootClasses(inputs).join(" "),
    label: `Zindra Mipo companion \u2014 ${state}`,
    variables: viewVariables(inputs),
    paint: { "--pet-hue": `${inputs.hue}` },
    tip: {
      transform: `rotate(${totalTilt(inputs)}deg)`,
      transformOrigin: "50% 55%",
      // Effects follow a carried pet closely and settle gently otherwise.
      transition: dragged ? "transform 60ms linear" : "transform 0.35s ease",
    },
    eyes: { transform: `translate(${lean.shiftX}px, ${lean.shiftY}px)` },
    blushes: {
      transform: `translate(${BLUSH_SHIFT * lean.shiftX}px, ${lean.shiftY}px) rotate(${twist}deg)`,
    },
    appIconWrap: {
      transform: `translate(${APP_ICON_SHIFT * lean.shiftX}px, ${lean.shiftY}px) rotate(${twist}deg)`,
    },
    leftEye: {
      top: `${eyeBaseTop - lean.roll}px`,
      left: `${eyeInset}px`,
      transition: eyeTransition,
    },
    rightEye: {
      top: `${eyeBaseTop + lean.roll}px`,
      right: `${eyeInset}px`,
      transition: eyeTransition,
    },
  };
}
