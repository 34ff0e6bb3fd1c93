import { describe, expect, it } from "vitest";
import { createHostApi } from "../host/host-api";
import { createSimulatedHost } from "../host/simulated-host";
import { loadForm, loadHue, saveForm, saveHue } from "./saved-look";
import { createSettingsStore, SETTINGS_FILE } from "./settings-store";

function settings(document: Record<string, unknown> = {}) {
  const host = createSimulatedHost({ files: { [SETTINGS_FILE]: document } });
  return { host, store: createSettingsStore(createHostApi(host)) };
}

const storeCalls = (host: ReturnType<typeof createSimulatedHost>) =>
  host.calls.filter((call) => call.cmd.startsWith("store.")).map((call) => call.cmd);

describe("loading the saved hue and form", () => {
  it.each([
    { petHue: -30, hue: 330 },
    { petHue: 725, hue: 5 },
    { petHue: 360, hue: 0 },
    { petHue: 359.5, hue: 359.5 },
    { petHue: "blue", hue: 200 },
    { petHue: "Blue", hue: 330 },
    { petHue: "teal", hue: 330 },
    { petHue: "x", hue: 330 },
    { petHue: undefined, hue: 330 },
  ])("petHue $petHue loads as $hue", async ({ petHue, hue }) => {
    const { store } = settings(petHue === undefined ? {} : { petHue });
    expect(await loadHue(store)).toBe(hue);
  });

  it.each([
    { petForm: "Blob", form: "blob" },
    { petForm: "legs", form: "legs" },
    { petForm: "arms", form: "arms" },
    { petForm: "wings", form: "blob" },
    { petForm: 3, form: "blob" },
    { petForm: undefined, form: "blob" },
  ])("petForm $petForm loads as $form", async ({ petForm, form }) => {
    const { store } = settings(petForm === undefined ? {} : { petForm });
    expect(await loadForm(store)).toBe(form);
  });

  it.each(["store.load", "store.get"])("loads the defaults when %s fails", async (cmd) => {
    const { host, store } = settings({ petHue: 200, petForm: "legs" });
    host.fail(cmd);
    expect(await loadHue(store)).toBe(330);
    expect(await loadForm(store)).toBe("blob");
  });
});

describe("saving the hue and form", () => {
  it("writes the normalised hue to the file and saves it at once", async () => {
    const { host, store } = settings({ petForm: "arms" });
    expect(await saveHue(store, -30)).toBe(330);
    expect(await saveHue(store, 725.5)).toBe(5.5);
    expect(host.files.get(SETTINGS_FILE)).toEqual({ petForm: "arms", petHue: 5.5 });
    expect(storeCalls(host)).toEqual([
      "store.load",
      "store.set",
      "store.save",
      "store.load",
      "store.set",
      "store.save",
    ]);
    const loads = host.calls.filter((call) => call.cmd === "store.load");
    expect(loads.every((call) => call.args.path === SETTINGS_FILE)).toBe(true);
  });

  it.each([
    { given: "legs", form: "legs" },
    { given: "marshmallow", form: "marshmallow" },
    { given: "Legs", form: "blob" },
    { given: "wings", form: "blob" },
    { given: null, form: "blob" },
  ])("saves the form $given as $form", async ({ given, form }) => {
    const { host, store } = settings({ petForm: "arms" });
    expect(await saveForm(store, given)).toBe(form);
    expect(host.files.get(SETTINGS_FILE)).toEqual({ petForm: form });
    expect(storeCalls(host)).toEqual(["store.load", "store.set", "store.save"]);
  });

  it.each(["store.load", "store.set", "store.save"])(
    "still answers the normalised values when %s fails",
    async (cmd) => {
      const { host, store } = settings({ petHue: 100, petForm: "arms" });
      host.fail(cmd);
      expect(await saveHue(store, 725)).toBe(5);
      expect(await saveHue(store, NaN)).toBe(330);
      expect(await saveForm(store, "wings")).toBe("blob");
      expect(await saveForm(store, "legs")).toBe("legs");
    },
  );

  it.each(["store.load", "store.set"])("leaves the file as it was when %s fails", async (cmd) => {
    const { host, store } = settings({ petHue: 100, petForm: "arms" });
    host.fail(cmd);
    await saveHue(store, 200);
    await saveForm(store, "legs");
    expect(host.files.get(SETTINGS_FILE)).toEqual({ petHue: 100, petForm: "arms" });
    expect(storeCalls(host)).not.toContain("store.save");
  });
});
