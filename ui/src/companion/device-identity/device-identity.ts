// This installation's identity with the companion service: a random device id and key, made once
// and kept in the settings file, where the host keeps the key protected at rest.
import { readDeviceText } from "../../settings/settings-keys";
import type { SettingsStore } from "../../settings/settings-store";
import { SerialQueue } from "../../shared/serial-queue";
import type { DeviceIdentity } from "../service-addresses/service-addresses";

/** The device id of the local development service, which no installation may take as its own. */
export const RESERVED_DEVICE_ID = "jesm_cgpxh_snb";

const ID_PREFIX = "mipo_";
const ID_RANDOM_BYTES = 16;
const KEY_RANDOM_BYTES = 32;
const MIN_ID_LENGTH = 12;
const MIN_KEY_LENGTH = 32;

/** Fills a buffer of `length` bytes from a cryptographically secure source. */
export type RandomBytes = (length: number) => Uint8Array;

export const secureRandomBytes: RandomBytes = (length) =>
  crypto.getRandomValues(new Uint8Array(length));

function hex(bytes: Uint8Array): string {
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

/** A new identity: "mipo_" and 32 hexadecimal digits, and a key of 64. */
export function generateIdentity(randomBytes: RandomBytes): DeviceIdentity {
  return {
    deviceId: ID_PREFIX + hex(randomBytes(ID_RANDOM_BYTES)),
    deviceKey: hex(randomBytes(KEY_RANDOM_BYTES)),
  };
}

/**
 * Whether a stored pair may be used. Either half too short or equal to the development
 * service's reserved value makes the whole pair unusable.
 */
export function isUsableIdentity(
  deviceId: string,
  deviceKey: string,
  reservedKey: string | null,
): boolean {
  if (deviceId.length < MIN_ID_LENGTH || deviceId === RESERVED_DEVICE_ID) return false;
  if (deviceKey.length < MIN_KEY_LENGTH) return false;
  return reservedKey === null || deviceKey !== reservedKey;
}

export interface DeviceIdentitySource {
  /** The stored identity, or a new one stored in its place; never rejects. */
  getOrCreate(): Promise<DeviceIdentity>;
}

export interface DeviceIdentityOptions {
  settings: SettingsStore;
  randomBytes: RandomBytes;
  reservedKey: string | null;
}

export function createDeviceIdentitySource(options: DeviceIdentityOptions): DeviceIdentitySource {
  const { settings, randomBytes, reservedKey } = options;
  // Two callers that found no identity at the same time would each store one of their own, and
  // one of them would go on using a pair the file no longer holds. One at a time, the second
  // finds the first one's pair.
  const queue = new SerialQueue();

  async function readOrStore(): Promise<DeviceIdentity> {
    // Read without the readers' fall-back: a store that cannot be read must not have a new pair
    // written over the one it may still hold.
    const deviceId = readDeviceText(await settings.get("mipoDeviceId"));
    const deviceKey = readDeviceText(await settings.get("mipoDeviceKey"));
    if (
      deviceId !== null &&
      deviceKey !== null &&
      isUsableIdentity(deviceId, deviceKey, reservedKey)
    ) {
      return { deviceId, deviceKey };
    }
    const fresh = generateIdentity(randomBytes);
    await settings.set("mipoDeviceId", fresh.deviceId);
    await settings.set("mipoDeviceKey", fresh.deviceKey);
    return fresh;
  }

  return {
    getOrCreate: () =>
      queue.run(async () => {
        try {
          return await readOrStore();
        } catch {
          // An unusable store still lets the pet talk to the service, under an identity that
          // lasts only as long as the caller keeps it.
          return generateIdentity(randomBytes);
        }
      }),
  };
}
