import { describe, expect, it } from "vitest";
import { createHostApi } from "../host/host-api";
import { createSimulatedHost } from "../host/simulated-host";
import {
  loadSetting,
  readDeviceText,
  readOpenedOnce,
  readPetSize,
  readWindowPosition,
  SETTING_READERS,
  type SettingValues,
} from "./settings-keys";
import { createSettingsStore, SETTINGS_FILE, type SettingsKey } from "./settings-store";

describe("readWindowPosition", () => {
  it.each([
    { stored: { x: 10, y: -20.5 }, position: { x: 10, y: -20.5 } },
    // Only the point is taken; anything else stored beside it is dropped.
    { stored: { x: 0, y: 0, width: 3 }, position: { x: 0, y: 0 } },
    { stored: { x: "10", y: 20 }, position: null },
    { stored: { x: 10, y: "20" }, position: null },
    { stored: { x: 10 }, position: null },
    { stored: { y: 10 }, position: null },
    { stored: { x: null, y: 20 }, position: null },
    { stored: { x: Infinity, y: 20 }, position: null },
    { stored: { x: 10, y: NaN }, position: null },
    { stored: [10, 20], position: null },
    { stored: "10,20", position: null },
    { stored: 10, position: null },
    { stored: null, position: null },
    { stored: undefined, position: null },
  ])("$stored reads as $position", ({ stored, position }) => {
    expect(readWindowPosition(stored)).toEqual(position);
  });
});

describe("readPetSize", () => {
  it.each([
    { stored: 1.2, size: 1.2 },
    { stored: 0.85, size: 0.85 },
    { stored: 1.35, size: 1.35 },
    { stored: 2, size: 1.35 },
    { stored: 0.5, size: 0.85 },
    { stored: -1, size: 0.85 },
    { stored: "1.2", size: 1.05 },
    { stored: Infinity, size: 1.05 },
    { stored: NaN, size: 1.05 },
    { stored: true, size: 1.05 },
    { stored: { size: 1.2 }, size: 1.05 },
    { stored: null, size: 1.05 },
  ])("$stored reads as $size", ({ stored, size }) => {
    expect(readPetSize(stored)).toBe(size);
  });
});

describe("readDeviceText and readOpenedOnce", () => {
  it.each([
    { stored: "a1b2", text: "a1b2" },
    // Whether the text is usable is checked by the device identity, not here.
    { stored: "", text: "" },
    { stored: 42, text: null },
    { stored: { id: "a1b2" }, text: null },
    { stored: null, text: null },
  ])("device text $stored reads as $text", ({ stored, text }) => {
    expect(readDeviceText(stored)).toBe(text);
  });

  it.each([
    { stored: true, opened: true },
    { stored: 1, opened: true },
    { stored: "yes", opened: true },
    { stored: {}, opened: true },
    { stored: false, opened: false },
    { stored: 0, opened: false },
    { stored: "", opened: false },
    { stored: null, opened: false },
    { stored: undefined, opened: false },
  ])("first-open flag $stored reads as $opened", ({ stored, opened }) => {
    expect(readOpenedOnce(stored)).toBe(opened);
  });
});

const DEFAULTS: SettingValues = {
  windowPosition: null,
  petSize: 1.05,
  petHue: 330,
  petForm: "blob",
  mipoDeviceId: null,
  mipoDeviceKey: null,
  hasOpenedMipoOnce: false,
};
const KEYS = Object.keys(DEFAULTS) as SettingsKey[];

describe("loadSetting", () => {
  const saved: Record<SettingsKey, unknown> = {
    windowPosition: { x: 40, y: 50 },
    petSize: 2,
    petHue: "blue",
    petForm: "legs",
    mipoDeviceId: "device",
    mipoDeviceKey: "key",
    hasOpenedMipoOnce: 1,
  };
  const read: SettingValues = {
    windowPosition: { x: 40, y: 50 },
    petSize: 1.35,
    petHue: 200,
    petForm: "legs",
    mipoDeviceId: "device",
    mipoDeviceKey: "key",
    hasOpenedMipoOnce: true,
  };

  function storeWith(document: Record<string, unknown>) {
    const host = createSimulatedHost({ files: { [SETTINGS_FILE]: document } });
    return { host, store: createSettingsStore(createHostApi(host)) };
  }

  it("has a reader for every key, each answering the default for an absent key", () => {
    expect(Object.keys(SETTING_READERS).sort()).toEqual([...KEYS].sort());
    for (const key of KEYS) expect(SETTING_READERS[key](null)).toEqual(DEFAULTS[key]);
  });

  it.each(KEYS)("reads %s from the settings file through its reader", async (key) => {
    const { store } = storeWith(saved);
    expect(await loadSetting(store, key)).toEqual(read[key]);
  });

  it.each(KEYS)("gives the default of %s in an empty file", async (key) => {
    const { store } = storeWith({});
    expect(await loadSetting(store, key)).toEqual(DEFAULTS[key]);
  });

  it.each(["store.load", "store.get"])(
    "gives every default when %s fails, without rejecting",
    async (cmd) => {
      const { host, store } = storeWith(saved);
      host.fail(cmd);
      for (const key of KEYS) expect(await loadSetting(store, key)).toEqual(DEFAULTS[key]);
    },
  );
});
