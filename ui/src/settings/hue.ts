// The pet's hue: degrees on the colour wheel, from 0 up to but not including 360. Besides numbers
// the settings file may name a hue, as older files and hand edits do.

export const DEFAULT_HUE = 330;

/** The hue names the settings file accepts, exact and lower case. */
export const HUE_NAMES: ReadonlyMap<string, number> = new Map([
  ["pink", 330],
  ["blue", 200],
  ["mint", 160],
  ["lavender", 270],
]);

/**
 * Wraps any finite number onto the colour wheel, keeping fractions; anything else is the default
 * hue. Taking `unknown` lets values from the file or the companion service be passed unchecked.
 */
export function normaliseHue(h: unknown): number {
  if (typeof h !== "number" || !Number.isFinite(h)) return DEFAULT_HUE;
  // The clamp only guards the wrap against rounding at the ends of the range.
  return Math.min(Math.max(((h % 360) + 360) % 360, 0), 360);
}

/** A stored `petHue`: a number is normalised, a hue name gives its number, the rest the default. */
export function readHue(raw: unknown): number {
  if (typeof raw === "string") return HUE_NAMES.get(raw) ?? DEFAULT_HUE;
  return normaliseHue(raw);
}
