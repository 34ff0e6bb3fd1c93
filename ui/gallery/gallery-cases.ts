// Every look the pet can show, as the figure inputs that produce it. The gallery draws one card
// per case; the browser tests photograph the same cards, so a case's id names its baseline.
import type { PanelPlacement } from "../src/behaviour/layout/layout";
import {
  NEUTRAL_FIGURE_INPUTS,
  REST_LEAN,
  REST_MOTION,
  type FigureInputs,
} from "../src/presentation/figure/figure-inputs";

export type CaseGroup = "Moods" | "Reactions" | "Forms" | "Panel";

/** A case drawn as the whole pet window: the pet with its panel closed or open beside it. */
export interface GalleryPanel {
  placement: PanelPlacement;
  linked?: boolean;
  petName?: string;
}

export interface GalleryCase {
  id: string;
  title: string;
  group: CaseGroup;
  inputs: Partial<FigureInputs>;
  /** For one-shot reactions: the moment, in ms after the start, at which a held card is shown. */
  at?: number;
  panel?: GalleryPanel;
}

/** A small square icon standing in for the application in front. */
const NOTES_ICON =
  "data:image/svg+xml," +
  encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32">' +
      '<rect x="3" y="2" width="26" height="28" rx="5" fill="#f4b400"/>' +
      '<path d="M9 11h14M9 16h14M9 21h9" stroke="#fff" stroke-width="2.5" stroke-linecap="round"/>' +
      "</svg>",
  );

const leaning = { ...REST_LEAN, shiftX: 6, shiftY: 2, roll: 1.5, tipDeg: 6, nearCenter: false };

const carried = {
  ...REST_MOTION,
  tipDeg: 8,
  stretchAlong: 1.12,
  stretchPerp: 0.9,
  stretchAngleDeg: 30,
  gazeApartPx: 2.5,
  limbSwingDeg: 12,
  limbLiftDeg: 8,
  carrying: true,
};

export const GALLERY_CASES: readonly GalleryCase[] = [
  { id: "idle", title: "IDLE", group: "Moods", inputs: {} },
  {
    id: "look-around",
    title: "LOOK_AROUND",
    group: "Moods",
    inputs: { state: "LOOK_AROUND", gaze: { x: 3, y: -1 } },
  },
  {
    id: "sleeping-arc",
    title: "SLEEPING, arc eyes",
    group: "Moods",
    inputs: { state: "SLEEPING", sleepEyeStyle: "arc" },
  },
  {
    id: "sleeping-line",
    title: "SLEEPING, line eyes",
    group: "Moods",
    inputs: { state: "SLEEPING", sleepEyeStyle: "line" },
  },
  { id: "happy", title: "HAPPY", group: "Moods", inputs: { state: "HAPPY" } },
  { id: "stretch", title: "STRETCH", group: "Moods", inputs: { state: "STRETCH" } },
  { id: "shy", title: "SHY", group: "Moods", inputs: { state: "SHY" } },
  { id: "hearts", title: "HEARTS", group: "Moods", inputs: { state: "HEARTS" } },
  { id: "bounce", title: "BOUNCE", group: "Moods", inputs: { state: "BOUNCE" } },
  { id: "curious", title: "CURIOUS", group: "Moods", inputs: { state: "CURIOUS" } },
  { id: "angry", title: "ANGRY", group: "Moods", inputs: { state: "ANGRY" } },

  {
    id: "wake-sleepy",
    title: "sleepy wake-up",
    group: "Reactions",
    inputs: { wakeReaction: "sleepy" },
  },
  {
    id: "wake-annoyed",
    title: "annoyed wake-up",
    group: "Reactions",
    inputs: { wakeReaction: "annoyed" },
  },
  {
    id: "peek-line",
    title: "peek, right eye, line sleep",
    group: "Reactions",
    inputs: {
      state: "SLEEPING",
      sleepEyeStyle: "line",
      wakeReaction: "peek",
      wakePeekEye: "right",
    },
  },
  {
    id: "peek-arc",
    title: "peek, left eye, arc sleep",
    group: "Reactions",
    inputs: { state: "SLEEPING", sleepEyeStyle: "arc", wakeReaction: "peek", wakePeekEye: "left" },
  },
  {
    id: "wake-left",
    title: "poked awake, left eye",
    group: "Reactions",
    inputs: { state: "SLEEPING", sleepEyeStyle: "line", wakeEyePhase: "left" },
  },
  {
    id: "wake-both",
    title: "poked awake, both eyes",
    group: "Reactions",
    inputs: { state: "SLEEPING", sleepEyeStyle: "line", wakeEyePhase: "both" },
  },
  { id: "wide-eyed", title: "wide-eyed poke", group: "Reactions", inputs: { eyeLevel: 3 } },
  { id: "click-annoy", title: "annoyed, full", group: "Reactions", inputs: { annoyLevel: 5 } },
  {
    id: "click-annoy-happy",
    title: "annoyed while HAPPY",
    group: "Reactions",
    inputs: { state: "HAPPY", annoyLevel: 5 },
  },
  { id: "angry-look", title: "angry look", group: "Reactions", inputs: { clickAngry: true } },
  {
    id: "angry-cool",
    title: "anger cooling",
    group: "Reactions",
    inputs: { clickAngry: true, coolingFromAngry: true, annoyLevel: 3 },
  },
  {
    id: "calming",
    title: "calming down",
    group: "Reactions",
    inputs: { calming: true, calmingFrom: "annoy", annoyLevel: 2 },
  },
  { id: "bop", title: "bop", group: "Reactions", inputs: { bopping: true }, at: 112 },
  { id: "dizzy", title: "dizzy", group: "Reactions", inputs: { dizzyPhase: "dizzy" }, at: 140 },
  { id: "shake", title: "shake", group: "Reactions", inputs: { dizzyPhase: "shake" }, at: 98 },
  { id: "near", title: "pointer near", group: "Reactions", inputs: { near: true } },
  { id: "carried", title: "carried", group: "Reactions", inputs: { motion: carried } },
  {
    id: "bounce-carried",
    title: "BOUNCE, carried",
    group: "Reactions",
    inputs: { state: "BOUNCE", motion: carried },
  },
  {
    id: "leaning",
    title: "leaning",
    group: "Reactions",
    inputs: { lean: leaning, gaze: { x: 2, y: 1 } },
  },
  {
    id: "app-icon",
    title: "application icon",
    group: "Reactions",
    inputs: { foregroundApp: { name: "Notes", iconDataUrl: NOTES_ICON } },
  },

  {
    id: "form-marshmallow",
    title: "marshmallow",
    group: "Forms",
    inputs: { form: "marshmallow" },
  },
  { id: "form-arms", title: "arms (Fins)", group: "Forms", inputs: { form: "arms" } },
  { id: "form-legs", title: "legs (Dangle)", group: "Forms", inputs: { form: "legs" } },
  {
    id: "form-arms-outer-left",
    title: "arms, leaning, outer arm",
    group: "Forms",
    inputs: { form: "arms", lean: { ...REST_LEAN, tipDeg: 4, nearCenter: false } },
  },
  {
    id: "form-legs-outer-left",
    title: "legs, leaning",
    group: "Forms",
    inputs: { form: "legs", lean: { ...REST_LEAN, tipDeg: 4, nearCenter: false } },
  },
  {
    id: "form-marshmallow-asleep",
    title: "marshmallow, arc sleep",
    group: "Forms",
    inputs: { form: "marshmallow", state: "SLEEPING", sleepEyeStyle: "arc" },
  },
  {
    id: "form-marshmallow-stretch",
    title: "marshmallow, STRETCH",
    group: "Forms",
    inputs: { form: "marshmallow", state: "STRETCH" },
  },
  {
    id: "form-marshmallow-carried",
    title: "marshmallow, carried",
    group: "Forms",
    inputs: { form: "marshmallow", motion: carried },
  },

  {
    id: "panel-closed",
    title: "panel closed",
    group: "Panel",
    inputs: {},
    panel: { placement: { open: false } },
  },
  {
    id: "panel-right",
    title: "open on the right",
    group: "Panel",
    inputs: {},
    panel: { placement: { open: true, side: "right" } },
  },
  {
    id: "panel-left",
    title: "open on the left",
    group: "Panel",
    inputs: {},
    panel: { placement: { open: true, side: "left" } },
  },
  {
    id: "panel-linked",
    title: "linked, sir fluff",
    group: "Panel",
    inputs: {},
    panel: { placement: { open: true, side: "right" }, linked: true, petName: "sir fluff" },
  },
  {
    id: "panel-not-linked",
    title: "not linked, Pebble",
    group: "Panel",
    inputs: {},
    panel: { placement: { open: true, side: "right" }, petName: "Pebble" },
  },
  // Held early in the card's appearing animation; with reduced motion it shows the card at once,
  // as "open on the right" does.
  {
    id: "panel-appearing",
    title: "appearing (reduced motion: at once)",
    group: "Panel",
    inputs: {},
    panel: { placement: { open: true, side: "right" } },
    at: 60,
  },
];

export function caseInputs(galleryCase: GalleryCase, hue: number): FigureInputs {
  return { ...NEUTRAL_FIGURE_INPUTS, ...galleryCase.inputs, hue };
}
