// Opening the companion site's pages in the user's browser, and the settings flag that records
// that the site has been opened from this installation at least once.
import type { HostApi } from "../../host/host-api";
import { loadSetting } from "../../settings/settings-keys";
import type { SettingsStore } from "../../settings/settings-store";

/** The page's own way to open a window, as `window.open` takes it. */
export type OpenWindow = (url: string, target: string, features: string) => unknown;

export const browserOpenWindow: OpenWindow = (url, target, features) =>
  window.open(url, target, features);

export interface SiteOpener {
  host: Pick<HostApi, "openExternalUrl">;
  openWindow: OpenWindow;
}

/**
 * Asks the host to open the address in the user's browser; when the host cannot, the page opens
 * it in a new window of its own, cut off from the pet's document. Never rejects: a page that does
 * not open is not reported.
 */
export async function openAddress(opener: SiteOpener, url: string): Promise<void> {
  try {
    await opener.host.openExternalUrl(url);
    return;
  } catch {
    // Falls through to the page's own window.
  }
  try {
    opener.openWindow(url, "_blank", "noopener,noreferrer");
  } catch {
    // Nothing else is left to try.
  }
}

/** Whether the site has ever been opened from here; false when the store cannot tell. */
export function hasOpenedSiteOnce(settings: SettingsStore): Promise<boolean> {
  return loadSetting(settings, "hasOpenedMipoOnce");
}

/** Records that the site has been opened; a store that fails leaves the flag as it was. */
export async function markSiteOpened(settings: SettingsStore): Promise<void> {
  try {
    await settings.set("hasOpenedMipoOnce", true);
  } catch {
    // The next run may open the customize page by itself once more, which is harmless.
  }
}
