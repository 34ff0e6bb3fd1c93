import { describe, expect, it } from "vitest";
import type { SettingsKey, SettingsStore } from "../../settings/settings-store";
import {
  createDeviceIdentitySource,
  generateIdentity,
  RESERVED_DEVICE_ID,
  secureRandomBytes,
  type RandomBytes,
} from "./device-identity";

const RESERVED_KEY = "alpha_beta_gamma_delta_epsilon_zeta_eta_theta_iota_kapp";

/** A settings file in memory whose reads or writes can be made to fail. */
class MemorySettings implements SettingsStore {
  readonly values = new Map<SettingsKey, unknown>();
  failReads = false;
  failWrites = false;
  writes = 0;

  async get(key: SettingsKey): Promise<unknown> {
    if (this.failReads) throw new Error("store unreadable");
    return this.values.get(key) ?? null;
  }

  async set(key: SettingsKey, value: unknown): Promise<void> {
    if (this.failWrites) throw new Error("store read-only");
    this.writes++;
    this.values.set(key, value);
  }
}

/** Bytes counting up from `start`, so every identity drawn is new and predictable. */
function countingBytes(start = 0): RandomBytes {
  let next = start;
  return (length) => Uint8Array.from({ length }, () => next++ % 256);
}

function source(settings: SettingsStore, randomBytes = countingBytes()) {
  return createDeviceIdentitySource({ settings, randomBytes, reservedKey: RESERVED_KEY });
}

const validId = "mipo_abcdefg"; // 12 characters: the shortest id kept
const validKey = "k".repeat(32);

describe("generating an identity", () => {
  it("writes the bytes as lower-case hex, leading zeros kept", () => {
    const identity = generateIdentity(countingBytes(0));
    expect(identity.deviceId).toBe("mipo_000102030405060708090a0b0c0d0e0f");
    expect(identity.deviceKey).toBe(
      "101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f",
    );
  });

  it("draws from the platform's secure source: 37 and 64 characters, different each time", () => {
    const first = generateIdentity(secureRandomBytes);
    const second = generateIdentity(secureRandomBytes);
    expect(first.deviceId).toMatch(/^mipo_[0-9a-f]{32}$/);
    expect(first.deviceKey).toMatch(/^[0-9a-f]{64}$/);
    expect(second.deviceId).not.toBe(first.deviceId);
    expect(second.deviceKey).not.toBe(first.deviceKey);
  });
});

describe("get-or-create", () => {
  it.each([
    { name: "a 12-character id and a 32-character key", id: validId, key: validKey, kept: true },
    { name: "an 11-character id", id: "mipo_abcdef", key: validKey, kept: false },
    { name: "a 31-character key", id: validId, key: "k".repeat(31), kept: false },
    { name: "no id", id: undefined, key: validKey, kept: false },
    { name: "no key", id: validId, key: undefined, kept: false },
    { name: "an id that is no text", id: 123456789012345, key: validKey, kept: false },
    { name: "the reserved id", id: RESERVED_DEVICE_ID, key: validKey, kept: false },
    { name: "the reserved key", id: validId, key: RESERVED_KEY, kept: false },
  ])("with $name keeps it: $kept", async ({ id, key, kept }) => {
    const settings = new MemorySettings();
    if (id !== undefined) settings.values.set("mipoDeviceId", id);
    if (key !== undefined) settings.values.set("mipoDeviceKey", key);
    const identity = await source(settings).getOrCreate();
    if (kept) {
      expect(identity).toEqual({ deviceId: id, deviceKey: key });
      expect(settings.writes).toBe(0);
    } else {
      // Replaced as a whole: both halves new and stored.
      expect(identity.deviceId).toMatch(/^mipo_[0-9a-f]{32}$/);
      expect(identity.deviceKey).toMatch(/^[0-9a-f]{64}$/);
      expect(settings.values.get("mipoDeviceId")).toBe(identity.deviceId);
      expect(settings.values.get("mipoDeviceKey")).toBe(identity.deviceKey);
    }
  });

  it("gives the stored identity on every later call", async () => {
    const settings = new MemorySettings();
    const identities = source(settings);
    const first = await identities.getOrCreate();
    expect(await identities.getOrCreate()).toEqual(first);
    expect(await source(settings, countingBytes(100)).getOrCreate()).toEqual(first);
  });

  it("hands callers that start together the one identity it stored", async () => {
    const settings = new MemorySettings();
    const identities = source(settings);
    const [a, b] = await Promise.all([identities.getOrCreate(), identities.getOrCreate()]);
    expect(b).toEqual(a);
    expect(settings.values.get("mipoDeviceId")).toBe(a.deviceId);
  });

  it("keeps no reserved key when the build names none", async () => {
    const settings = new MemorySettings();
    settings.values.set("mipoDeviceId", validId);
    settings.values.set("mipoDeviceKey", RESERVED_KEY);
    const identities = createDeviceIdentitySource({
      settings,
      randomBytes: countingBytes(),
      reservedKey: null,
    });
    expect((await identities.getOrCreate()).deviceKey).toBe(RESERVED_KEY);
  });

  it.each([
    { name: "cannot be read", reads: true, writes: false },
    { name: "cannot be written", reads: false, writes: true },
  ])("gives a new identity each time and stores none when the store $name", async (failure) => {
    const settings = new MemorySettings();
    settings.values.set("mipoDeviceId", "short");
    settings.failReads = failure.reads;
    settings.failWrites = failure.writes;
    const identities = source(settings);
    const first = await identities.getOrCreate();
    const second = await identities.getOrCreate();
    expect(first.deviceId).toMatch(/^mipo_[0-9a-f]{32}$/);
    expect(second.deviceId).not.toBe(first.deviceId);
    expect(settings.values.get("mipoDeviceId")).toBe("short");
    expect(settings.values.has("mipoDeviceKey")).toBe(false);
  });
});
