import { describe, expect, it } from "vitest";
import type { SettingsKey, SettingsStore } from "../../settings/settings-store";
import { hasOpenedSiteOnce, markSiteOpened, openAddress } from "./site-navigation";

const url = "https://mipo.example/customize?device=d&key=k";

function opener(hostAnswer: () => Promise<void>, windowAnswer: () => unknown = () => null) {
  const hostCalls: string[] = [];
  const windowCalls: [string, string, string][] = [];
  return {
    hostCalls,
    windowCalls,
    host: {
      openExternalUrl: (address: string) => {
        hostCalls.push(address);
        return hostAnswer();
      },
    },
    openWindow: (address: string, target: string, features: string) => {
      windowCalls.push([address, target, features]);
      return windowAnswer();
    },
  };
}

describe("opening an address", () => {
  it("leaves it to the host when the host opens it", async () => {
    const sites = opener(() => Promise.resolve());
    await openAddress(sites, url);
    expect(sites.hostCalls).toEqual([url]);
    expect(sites.windowCalls).toEqual([]);
  });

  it("opens a new window cut off from the pet when the host fails", async () => {
    const sites = opener(() => Promise.reject(new Error("no handler")));
    await openAddress(sites, url);
    expect(sites.windowCalls).toEqual([[url, "_blank", "noopener,noreferrer"]]);
  });

  it("reports nothing when the window cannot open either", async () => {
    const sites = opener(
      () => Promise.reject(new Error("no handler")),
      () => {
        throw new Error("refused");
      },
    );
    await expect(openAddress(sites, url)).resolves.toBeUndefined();
  });
});

describe("the first-open flag", () => {
  function store(initial: unknown, fail = false) {
    let value = initial;
    const settings: SettingsStore = {
      get: async (key: SettingsKey) => {
        if (fail) throw new Error("unreadable");
        return key === "hasOpenedMipoOnce" ? value : null;
      },
      set: async (key: SettingsKey, next: unknown) => {
        if (fail) throw new Error("read-only");
        if (key === "hasOpenedMipoOnce") value = next;
      },
    };
    return settings;
  }

  it.each([
    { stored: null, read: false },
    { stored: 1, read: true },
    { stored: "", read: false },
    { stored: "yes", read: true },
  ])("reads $stored as $read", async ({ stored, read }) => {
    expect(await hasOpenedSiteOnce(store(stored))).toBe(read);
  });

  it("is set by marking and reads false, without failing, from a broken store", async () => {
    const settings = store(null);
    await markSiteOpened(settings);
    expect(await hasOpenedSiteOnce(settings)).toBe(true);
    const broken = store(true, true);
    await expect(markSiteOpened(broken)).resolves.toBeUndefined();
    expect(await hasOpenedSiteOnce(broken)).toBe(false);
  });
});
