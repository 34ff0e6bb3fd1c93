// Reading the companion service's loadout answer. The service is outside the program, so every
// member is checked here and anything unexpected falls back to what the pet shows at rest.
import type { PetForm } from "../../behaviour/pet-state";
import { DEFAULT_SCALE } from "../../behaviour/layout/layout";
import { normaliseHue } from "../../settings/hue";
import { readForm } from "../../settings/pet-form";

export const DEFAULT_PET_NAME = "Mipo";

/** A loadout as the pet applies it: hue normalised, form valid, size not yet clamped. */
export interface LoadoutRecord {
  hue: number;
  size: number;
  form: PetForm;
  updatedAt: number;
}

export interface LoadoutAnswer {
  /** The answer's own `linked`, which decides the first opening of the customize page. */
  saysLinked: boolean;
  /** Linked as the pet shows it: only while the service also gives a loadout. */
  linked: boolean;
  /** The name to show while linked; null while not linked. */
  petName: string | null;
  /** A loadout newer than the last one applied, or null when there is none to apply. */
  loadout: LoadoutRecord | null;
}

/** Thrown for a body that is JSON but not an object, which no service answers on purpose. */
export class BrokenAnswerError extends Error {}

/**
 * A version number the pet can compare and send back as `since` in plain decimals: a whole or
 * fractional number from 0 up to the largest integer a double holds exactly. Anything larger
 * (or Infinity) would stop every later loadout from counting as newer.
 */
function readVersion(raw: unknown): number | null {
  if (typeof raw !== "number" || !Number.isFinite(raw)) return null;
  return raw >= 0 && raw <= Number.MAX_SAFE_INTEGER ? raw : null;
}

function readPetName(raw: unknown): string {
  const name = typeof raw === "string" ? raw.trim() : "";
  return name === "" ? DEFAULT_PET_NAME : name;
}

/** What the answer `body` means to a pet whose last applied version is `lastApplied`. */
export function readLoadoutAnswer(body: unknown, lastApplied: number): LoadoutAnswer {
  if (typeof body !== "object" || body === null) throw new BrokenAnswerError("not an object");
  const answer = body as Record<string, unknown>;
  const saysLinked = Boolean(answer.linked);
  const raw = answer.loadout;
  if (!saysLinked || typeof raw !== "object" || raw === null) {
    return { saysLinked, linked: false, petName: null, loadout: null };
  }
  const linked = { saysLinked, linked: true, petName: readPetName(answer.petName) };
  const loadout = raw as Record<string, unknown>;
  const updatedAt = readVersion(loadout.updatedAt);
  if (answer.unchanged || updatedAt === null || updatedAt <= lastApplied) {
    return { ...linked, loadout: null };
  }
  const size = loadout.size;
  return {
    ...linked,
    loadout: {
      hue: normaliseHue(loadout.hue),
      size: typeof size === "number" && Number.isFinite(size) ? size : DEFAULT_SCALE,
      form: readForm(loadout.form),
      updatedAt,
    },
  };
}
