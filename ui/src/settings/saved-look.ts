// Loading and saving the pet's hue and body form. Loads fall back to the defaults and saves ignore
// failures: the pet keeps the value it was given for the rest of the run either way.
import type { PetForm } from "../behaviour/pet-state";
import { normaliseHue } from "./hue";
import { readForm } from "./pet-form";
import { loadSetting } from "./settings-keys";
import type { SettingsKey, SettingsStore } from "./settings-store";

async function storeIgnoringFailure(store: SettingsStore, key: SettingsKey, value: unknown) {
  try {
    await store.set(key, value);
  } catch {
    // The caller keeps using the value for the rest of the run; nothing is shown.
  }
}

export function loadHue(store: SettingsStore): Promise<number> {
  return loadSetting(store, "petHue");
}

/** Saves the hue normalised and answers the normalised hue, whether or not the save worked. */
export async function saveHue(store: SettingsStore, hue: unknown): Promise<number> {
  const normalised = normaliseHue(hue);
  await storeIgnoringFailure(store, "petHue", normalised);
  return normalised;
}

export function loadForm(store: SettingsStore): Promise<PetForm> {
  return loadSetting(store, "petForm");
}

/** Saves the form, or the default form in place of an unknown one, and answers what it saved. */
export async function saveForm(store: SettingsStore, form: unknown): Promise<PetForm> {
  const valid = readForm(form);
  await storeIgnoringFailure(store, "petForm", valid);
  return valid;
}
