// Every address the pet uses with the companion service: the loadout requests it sends itself and
// the site pages it opens in the user's browser.

/** Where a build without an address of its own finds the service: the local development one. */
export const LOCAL_SERVICE_ADDRESS = "http://localhost:3004";

/** The longest hold a waiting request asks the service for, in milliseconds. */
export const WAITING_HOLD_MS = 9_000;

/** The device identity as the service knows it; the key is a credential. */
export interface DeviceIdentity {
  deviceId: string;
  deviceKey: string;
}

/**
 * The service's base address from the build setting: one trailing "/" is dropped, so that paths
 * can be appended with their own "/", and an empty setting means the local service.
 */
export function resolveBaseAddress(setting: string): string {
  const trimmed = setting.endsWith("/") ? setting.slice(0, -1) : setting;
  return trimmed === "" ? LOCAL_SERVICE_ADDRESS : trimmed;
}

/** The query text that carries an identity to a site page. */
export function identityQuery(identity: DeviceIdentity): string {
  return (
    "device=" +
    encodeURIComponent(identity.deviceId) +
    "&key=" +
    encodeURIComponent(identity.deviceKey)
  );
}

/**
 * The loadout request for this device: the immediate one while `since` is null, else the waiting
 * one, which the service holds until the loadout is newer than `since`.
 */
export function loadoutAddress(base: string, deviceId: string, since: number | null): string {
  const address = base + "/api/device/" + encodeURIComponent(deviceId) + "/loadout";
  if (since === null) return address;
  return address + "?wait=1&since=" + String(since) + "&timeout=" + String(WAITING_HOLD_MS);
}

/** The header value that proves the request comes from the device. */
export function bearer(identity: DeviceIdentity): string {
  return "Bearer " + identity.deviceKey;
}

export function customizePage(base: string, identity: DeviceIdentity): string {
  return base + "/customize?" + identityQuery(identity);
}

export function loginPage(base: string, identity: DeviceIdentity): string {
  return base + "/login?" + identityQuery(identity);
}

/** The account page needs no identity: the site knows its signed-in user. */
export function accountPage(base: string): string {
  return base + "/account";
}
