// The service's API as the site's pages use it. Same origin, so the page's own address is the base.
import type { PetForm } from "../src/behaviour/pet-state";

export interface SiteLoadout {
  hue: number;
  size: number;
  form: PetForm;
}

export interface DeviceAnswer {
  linked: boolean;
  loadout: (SiteLoadout & { updatedAt: number }) | null;
  petName?: string;
}

export interface LinkedPet {
  deviceId: string;
  petName: string | null;
  loadout: SiteLoadout | null;
}

export interface DeviceCredentials {
  device: string;
  key: string;
}

/** The identity a pet put in the page's address, or null when either half is missing. */
export function credentialsOf(search: string): DeviceCredentials | null {
  const params = new URLSearchParams(search);
  const device = params.get("device");
  const key = params.get("key");
  return device && key ? { device, key } : null;
}

/** The identity query a pet gives, for moving between its pages. */
export function identityQuery({ device, key }: DeviceCredentials): string {
  return `device=${encodeURIComponent(device)}&key=${encodeURIComponent(key)}`;
}

async function answerOf<T>(response: Response): Promise<T> {
  if (!response.ok) {
    const text = await response.text();
    let message = `the service answered ${response.status}`;
    try {
      const body: unknown = JSON.parse(text);
      if (body && typeof body === "object" && "error" in body && typeof body.error === "string")
        message = body.error;
    } catch {
      // not JSON: keep the status
    }
    throw new Error(message);
  }
  return response.status === 204 ? (undefined as T) : ((await response.json()) as T);
}

function devicePath({ device }: DeviceCredentials): string {
  return `/api/device/${encodeURIComponent(device)}/loadout`;
}

function authorization({ key }: DeviceCredentials): HeadersInit {
  return { Authorization: `Bearer ${key}` };
}

/** Reads the device's state at once: a page never waits as a pet does. */
export async function readDevice(credentials: DeviceCredentials): Promise<DeviceAnswer> {
  return answerOf(
    await fetch(`${devicePath(credentials)}?timeout=0`, { headers: authorization(credentials) }),
  );
}

/** Saves a loadout and a name, which links the pet to this site. */
export async function saveDevice(
  credentials: DeviceCredentials,
  loadout: SiteLoadout,
  petName: string,
): Promise<DeviceAnswer> {
  return answerOf(
    await fetch(devicePath(credentials), {
      method: "PUT",
      headers: { ...authorization(credentials), "Content-Type": "application/json" },
      body: JSON.stringify({ ...loadout, petName }),
    }),
  );
}

export async function listLinkedPets(): Promise<LinkedPet[]> {
  const answer = await answerOf<{ devices: LinkedPet[] }>(await fetch("/api/account/devices"));
  return answer.devices;
}

export async function unlinkPet(deviceId: string): Promise<void> {
  return answerOf(
    await fetch(`/api/account/devices/${encodeURIComponent(deviceId)}`, { method: "DELETE" }),
  );
}
