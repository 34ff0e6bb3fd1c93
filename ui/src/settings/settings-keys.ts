// What each key of the settings file means when it is read back. The file is written by this
// program but may be damaged or edited by hand, so every value is checked here, in one place, and
// a value that fails its check counts as the key's default. Modules read settings through these
// readers and never test a stored value themselves.
import type { Point } from "../host/host-types";
import { clampSize, DEFAULT_SCALE } from "../behaviour/layout/layout";
import type { PetForm } from "../behaviour/pet-state";
import { readHue } from "./hue";
import { readForm } from "./pet-form";
import type { SettingsKey, SettingsStore } from "./settings-store";

/** The saved pet origin, or null for none (the pet then takes its default place). */
export function readWindowPosition(raw: unknown): Point | null {
  if (typeof raw !== "object" || raw === null) return null;
  const { x, y } = raw as Record<string, unknown>;
  if (typeof x !== "number" || !Number.isFinite(x)) return null;
  if (typeof y !== "number" || !Number.isFinite(y)) return null;
  return { x, y };
}

/** The saved pet scale, clamped into the scale range; anything but a finite number is the default. */
export function readPetSize(raw: unknown): number {
  return typeof raw === "number" ? clampSize(raw, DEFAULT_SCALE) : DEFAULT_SCALE;
}

/**
 * A device id or key as text, or null when none is stored. Only the type is checked here; whether
 * the text is usable as an identity is the device identity's own check.
 */
export function readDeviceText(raw: unknown): string | null {
  return typeof raw === "string" ? raw : null;
}

/** Any stored value counts by its truthiness, so an absent flag is false. */
export function readOpenedOnce(raw: unknown): boolean {
  return Boolean(raw);
}

export interface SettingValues {
  windowPosition: Point | null;
  petSize: number;
  petHue: number;
  petForm: PetForm;
  mipoDeviceId: string | null;
  mipoDeviceKey: string | null;
  hasOpenedMipoOnce: boolean;
}

/** Every key's reader; a reader given null (an absent key) answers the key's default. */
export const SETTING_READERS: { [K in SettingsKey]: (raw: unknown) => SettingValues[K] } = {
  windowPosition: readWindowPosition,
  petSize: readPetSize,
  petHue: readHue,
  petForm: readForm,
  mipoDeviceId: readDeviceText,
  mipoDeviceKey: readDeviceText,
  hasOpenedMipoOnce: readOpenedOnce,
};

/**
 * Reads and checks one key. A store that cannot be loaded or read gives the key's default, as a
 * missing file does, so this never rejects.
 */
export async function loadSetting<K extends SettingsKey>(
  store: SettingsStore,
  key: K,
): Promise<SettingValues[K]> {
  let raw: unknown = null;
  try {
    raw = await store.get(key);
  } catch {
    // Unreadable counts as absent.
  }
  return SETTING_READERS[key](raw);
}
