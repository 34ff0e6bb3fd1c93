// The pet's one settings file, reached through the host's store. Every read and write loads the
// store by the file name first (the host answers the same handle for the same file), and every
// write is saved at once, on top of the host's own automatic saving.
import type { HostApi } from "../host/host-api";
import type { StoreOptions } from "../host/host-types";

export const SETTINGS_FILE = "zindra-mipo.json";

const OPTIONS: StoreOptions = { autoSave: true, defaults: {} };

export type SettingsKey =
  | "windowPosition"
  | "petSize"
  | "petHue"
  | "petForm"
  | "mipoDeviceId"
  | "mipoDeviceKey"
  | "hasOpenedMipoOnce";

export interface SettingsStore {
  /** The stored value, or null when the key is absent; rejects when the store cannot be read. */
  get(key: SettingsKey): Promise<unknown>;
  /** Stores the value and saves the file; rejects when either fails. */
  set(key: SettingsKey, value: unknown): Promise<void>;
}

export function createSettingsStore(host: Pick<HostApi, "store">): SettingsStore {
  const load = () => host.store.load(SETTINGS_FILE, OPTIONS);
  return {
    async get(key) {
      return host.store.get(await load(), key);
    },
    async set(key, value) {
      const rid = await load();
      await host.store.set(rid, key, value);
      await host.store.save(rid);
    },
  };
}
