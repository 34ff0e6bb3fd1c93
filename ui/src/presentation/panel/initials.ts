// The panel's display name and the avatar's initials. A character here is what a reader sees as
// one (a grapheme cluster): a letter with its combining marks, an emoji with its modifiers or a
// character outside the basic plane is taken whole, never cut into pieces that show as boxes.

/** The name the panel shows when the pet has none of its own. */
export const DEFAULT_PET_NAME = "Mipo";

/** The pet's name without surrounding white space, or "Mipo" when it is absent or blank. */
export function displayName(petName: string | null | undefined): string {
  const trimmed = typeof petName === "string" ? petName.trim() : "";
  return trimmed === "" ? DEFAULT_PET_NAME : trimmed;
}

const segmenter =
  typeof Intl !== "undefined" && "Segmenter" in Intl
    ? new Intl.Segmenter(undefined, { granularity: "grapheme" })
    : null;

/** The first `count` characters of `text`. */
function firstCharacters(text: string, count: number): string {
  const taken: string[] = [];
  if (segmenter) {
    for (const { segment } of segmenter.segment(text)) {
      if (taken.length === count) break;
      taken.push(segment);
    }
  } else {
    // Without a segmenter, code points at least keep characters outside the basic plane whole.
    for (const character of text) {
      if (taken.length === count) break;
      taken.push(character);
    }
  }
  return taken.join("");
}

/**
 * Initials of a name: the first characters of its first two words, or the first two characters
 * of a single word, upper-cased; "?" for a blank name.
 */
export function initialsOf(name: string): string {
  const trimmed = name.trim();
  if (trimmed === "") return "?";
  const words = trimmed.split(/\s+/);
  const [first, second] = words;
  const initials =
    first !== undefined && second !== undefined
      ? firstCharacters(first, 1) + firstCharacters(second, 1)
      : firstCharacters(trimmed, 2);
  return initials.toUpperCase();
}
