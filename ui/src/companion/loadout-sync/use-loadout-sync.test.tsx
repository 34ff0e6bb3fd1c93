// @vitest-environment happy-dom
import { h, render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, expect, it } from "vitest";
import { createHostApi } from "../../host/host-api";
import { createSimulatedHost } from "../../host/simulated-host";
import { createSettingsStore, SETTINGS_FILE } from "../../settings/settings-store";
import { TestRuntime } from "../../shared/test-runtime";
import { createDeviceIdentitySource, secureRandomBytes } from "../device-identity/device-identity";
import type { LoadoutRecord } from "./loadout-answer";
import { RETRY_DELAY_MS } from "./loadout-sync";
import { useLoadoutSync, type CompanionLink, type LoadoutSyncDeps } from "./use-loadout-sync";

const container = document.createElement("div");

afterEach(() => {
  act(() => render(null, container));
});

async function settle(): Promise<void> {
  for (let i = 0; i < 10; i++) await new Promise((resolve) => setTimeout(resolve, 0));
}

it("publishes the link to the view, calls the newest handler and stops with the view", async () => {
  const runtime = new TestRuntime();
  const host = createSimulatedHost({ files: { [SETTINGS_FILE]: { hasOpenedMipoOnce: true } } });
  const api = createHostApi(host);
  const settings = createSettingsStore(api);
  let version = 1;
  let requests = 0;
  const deps: LoadoutSyncDeps = {
    runtime,
    wallClock: () => 1e12 + runtime.now() + 60_000,
    fetch: async () => {
      requests++;
      const loadout = { hue: 10, size: 1, form: "arms", updatedAt: version };
      return new Response(JSON.stringify({ linked: true, petName: " Bean ", loadout }));
    },
    settings,
    identity: createDeviceIdentitySource({
      settings,
      randomBytes: secureRandomBytes,
      reservedKey: null,
    }),
    opener: { host: api, openWindow: () => null },
    saveSize: async () => undefined,
    baseAddress: "https://mipo.example",
  };
  const links: CompanionLink[] = [];
  const shown: string[] = [];
  function Pet({ tag }: { tag: string }) {
    links.push(
      useLoadoutSync(
        (record: LoadoutRecord) => shown.push(tag + record.updatedAt),
        () => deps,
      ),
    );
    return null;
  }

  await act(async () => render(h(Pet, { tag: "first" }), container));
  await act(settle);
  expect(links.at(-1)).toMatchObject({ linked: true, petName: "Bean" });
  expect(shown).toEqual(["first1"]);

  act(() => render(h(Pet, { tag: "second" }), container));
  version = 2;
  await act(async () => {
    runtime.advance(RETRY_DELAY_MS);
    await settle();
  });
  expect(shown).toEqual(["first1", "second2"]);

  // The operations stay the same functions from draw to draw.
  expect(links.at(-1)!.openMipoSite).toBe(links[0]!.openMipoSite);
  await links.at(-1)!.openAccountSite();
  expect(host.calls.filter((call) => call.cmd === "open_external_url").at(-1)!.args.url).toBe(
    "https://mipo.example/account",
  );

  act(() => render(null, container));
  const sent = requests;
  runtime.advance(60_000);
  await settle();
  expect(requests).toBe(sent);
  expect(runtime.pendingTimers).toBe(0);
});
