import { useRef } from "preact/hooks";
import type { HostApi } from "../../host/host-api";
import { documentVisibility, onScreenRuntime } from "../../shared/on-screen-runtime";
import { browserRuntime } from "../../host/runtime";
import type { Placement } from "../../motion/placement/placement";
import type { SettingsStore } from "../../settings/settings-store";
import { useModuleView } from "../../shared/use-module-view";
import { createDeviceIdentitySource, secureRandomBytes } from "../device-identity/device-identity";
import { RESERVED_DEVICE_KEY, SERVICE_BASE_ADDRESS } from "../service-addresses/build-settings";
import { browserOpenWindow } from "../site-navigation/site-navigation";
import type { LoadoutRecord } from "./loadout-answer";
import { LoadoutSync, type LoadoutSyncOptions, type LoadoutSyncView } from "./loadout-sync";

export type LoadoutSyncDeps = Omit<LoadoutSyncOptions, "onLoadout">;

/** What the panel reads and calls: the published values and the two page operations. */
export interface CompanionLink extends LoadoutSyncView {
  openMipoSite(): Promise<void>;
  openAccountSite(): Promise<void>;
}

/** The page's own dependencies: the browser's fetch, clocks and secure random source. */
export function pageLoadoutSyncDeps(
  host: Pick<HostApi, "openExternalUrl">,
  settings: SettingsStore,
  placement: Pick<Placement, "saveSize">,
): LoadoutSyncDeps {
  return {
    // The waits between requests wait for the pet to be on screen again, so that a pet hidden
    // while its service cannot be reached stops asking; a request the service holds is still
    // answered, and its loadout applied, while the pet is hidden.
    runtime: onScreenRuntime(browserRuntime, documentVisibility),
    wallClock: () => Date.now(),
    // Looked up at each request, so a page that replaces fetch (as tests do) is heard.
    fetch: (url, init) => fetch(url, init),
    settings,
    identity: createDeviceIdentitySource({
      settings,
      randomBytes: secureRandomBytes,
      reservedKey: RESERVED_DEVICE_KEY,
    }),
    opener: { host, openWindow: browserOpenWindow },
    saveSize: (size) => placement.saveSize(size),
    baseAddress: SERVICE_BASE_ADDRESS,
  };
}

/**
 * Creates the loadout sync once, with the dependencies `createDeps` gives at the first draw, and
 * starts its loop when the component mounts. The newest `onLoadout` is the one called.
 */
export function useLoadoutSync(
  onLoadout: (record: LoadoutRecord) => void,
  createDeps: () => LoadoutSyncDeps,
): CompanionLink {
  const latest = useRef(onLoadout);
  latest.current = onLoadout;
  const [sync, view] = useModuleView(
    () => new LoadoutSync({ ...createDeps(), onLoadout: (record) => latest.current(record) }),
  );
  return {
    linked: view.linked,
    petName: view.petName,
    openMipoSite: sync.openMipoSite,
    openAccountSite: sync.openAccountSite,
  };
}
