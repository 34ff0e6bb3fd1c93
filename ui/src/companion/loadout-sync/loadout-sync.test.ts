// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { createHostApi } from "../../host/host-api";
import { createSimulatedHost } from "../../host/simulated-host";
import { createSettingsStore, SETTINGS_FILE } from "../../settings/settings-store";
import { TestRuntime } from "../../shared/test-runtime";
import { createDeviceIdentitySource, secureRandomBytes } from "../device-identity/device-identity";
import type { LoadoutRecord } from "./loadout-answer";
import {
  FIRST_OPEN_WINDOW_MS,
  LoadoutSync,
  REQUEST_TIME_LIMIT_MS,
  RETRY_DELAY_MS,
  type ServiceFetch,
} from "./loadout-sync";

const BASE = "https://mipo.example";
const ID = "mipo_" + "ab".repeat(16);
const KEY = "cd".repeat(32);
const CUSTOMIZE = `${BASE}/customize?device=${ID}&key=${KEY}`;
const loadout = (updatedAt: number, look: Record<string, unknown> = {}) => ({
  hue: 200,
  size: 1.2,
  form: "legs",
  updatedAt,
  ...look,
});
const NOT_LINKED = { linked: false };

interface ServiceRequest {
  url: string;
  init: RequestInit;
  aborted: boolean;
  /** Answers with `body` as JSON, or as it is when it is text. */
  answer(body: unknown, status?: number): void;
  respond(response: Response): void;
  fail(): void;
}

/** A companion service whose answers the test hands out, request by request. */
class ScriptedService {
  readonly requests: ServiceRequest[] = [];

  readonly fetch: ServiceFetch = (url, init) =>
    new Promise((resolve, reject) => {
      const request: ServiceRequest = {
        url,
        init,
        aborted: false,
        answer: (body, status = 200) =>
          resolve(new Response(typeof body === "string" ? body : JSON.stringify(body), { status })),
        respond: resolve,
        fail: () => reject(new TypeError("connection refused")),
      };
      init.signal?.addEventListener("abort", () => {
        request.aborted = true;
        reject(new DOMException("aborted", "AbortError"));
      });
      this.requests.push(request);
    });

  get last(): ServiceRequest {
    return this.requests.at(-1)!;
  }
}

/** Lets the loop's chains of promises, the host's answers and the body reads run to the end. */
async function settle(): Promise<void> {
  for (let i = 0; i < 10; i++) await new Promise((resolve) => setImmediate(resolve));
}

interface SetupOptions {
  files?: Record<string, unknown>;
  enabled?: boolean;
  failStore?: boolean;
}

function setup({ files = {}, enabled = true, failStore = false }: SetupOptions = {}) {
  const runtime = new TestRuntime();
  const host = createSimulatedHost({
    files: { [SETTINGS_FILE]: { mipoDeviceId: ID, mipoDeviceKey: KEY, ...files } },
  });
  if (failStore) host.fail("store.load");
  const api = createHostApi(host);
  const settings = createSettingsStore(api);
  const service = new ScriptedService();
  const applied: LoadoutRecord[] = [];
  const windows: string[] = [];
  let wallStart = 1_800_000_000_000;
  const sync = new LoadoutSync({
    runtime,
    wallClock: () => wallStart + runtime.now(),
    fetch: service.fetch,
    settings,
    identity: createDeviceIdentitySource({
      settings,
      randomBytes: secureRandomBytes,
      reservedKey: null,
    }),
    opener: { host: api, openWindow: (url) => windows.push(url) },
    saveSize: (size) => settings.set("petSize", Math.min(Math.max(size, 0.85), 1.35)),
    baseAddress: BASE,
    onLoadout: (record) => applied.push(record),
    enabled,
  });
  return {
    runtime,
    host,
    service,
    sync,
    applied,
    windows,
    file: () => host.files.get(SETTINGS_FILE)!,
    opened: () =>
      host.calls.filter((call) => call.cmd === "open_external_url").map((call) => call.args.url),
    /** Moves the wall clock alone, as a clock set forward would. */
    jumpWallClock: (ms: number) => (wallStart += ms),
    advance: async (ms: number) => {
      runtime.advance(ms);
      await settle();
    },
    start: async () => {
      sync.mount();
      await settle();
    },
  };
}

describe("the first opening of the customize page", () => {
  it("opens it once on a first run's first answer, with the identity, and sets the flag", async () => {
    const pet = setup();
    await pet.start();
    pet.service.last.answer(NOT_LINKED);
    await settle();
    expect(pet.opened()).toEqual([CUSTOMIZE]);
    expect(pet.file().hasOpenedMipoOnce).toBe(true);
    for (let i = 0; i < 3; i++) {
      await pet.advance(RETRY_DELAY_MS);
      pet.service.last.answer(NOT_LINKED);
      await settle();
    }
    expect(pet.service.requests).toHaveLength(4);
    expect(pet.opened()).toEqual([CUSTOMIZE]);
  });

  it("opens it again on a later run when the first answer comes within 30 s", async () => {
    const pet = setup({ files: { hasOpenedMipoOnce: true } });
    await pet.start();
    await pet.advance(FIRST_OPEN_WINDOW_MS - 1_000);
    pet.service.last.answer(NOT_LINKED);
    await settle();
    expect(pet.opened()).toEqual([CUSTOMIZE]);
    await pet.advance(RETRY_DELAY_MS);
    pet.service.last.answer(NOT_LINKED);
    await settle();
    expect(pet.opened()).toHaveLength(1);
  });

  it("leaves it closed on a later run whose first answer comes after 30 s", async () => {
    const pet = setup({ files: { hasOpenedMipoOnce: true } });
    await pet.start();
    pet.jumpWallClock(FIRST_OPEN_WINDOW_MS);
    pet.service.last.answer(NOT_LINKED);
    await settle();
    expect(pet.opened()).toEqual([]);
  });

  it("never opens it by itself for a linked device, even on a first run", async () => {
    const pet = setup();
    await pet.start();
    pet.service.last.answer({ linked: true, loadout: loadout(1) });
    await settle();
    await pet.advance(RETRY_DELAY_MS);
    pet.service.last.answer({ linked: true });
    await settle();
    expect(pet.opened()).toEqual([]);
    expect(pet.file().hasOpenedMipoOnce).toBeUndefined();
  });

  it("opens nothing on a later run while the service is unreachable, retrying every 400 ms", async () => {
    const pet = setup({ files: { hasOpenedMipoOnce: true } });
    await pet.start();
    for (let i = 1; i <= 5; i++) {
      expect(pet.service.requests).toHaveLength(i);
      pet.service.last.fail();
      await settle();
      await pet.advance(RETRY_DELAY_MS - 1);
      expect(pet.service.requests).toHaveLength(i);
      await pet.advance(1);
    }
    expect(pet.opened()).toEqual([]);
  });

  it("opens it once on a first run's first failure when the service is unreachable", async () => {
    const pet = setup();
    await pet.start();
    for (let i = 0; i < 3; i++) {
      pet.service.last.fail();
      await settle();
      await pet.advance(RETRY_DELAY_MS);
    }
    expect(pet.service.requests).toHaveLength(4);
    expect(pet.opened()).toEqual([CUSTOMIZE]);
  });

  it("opens it in a window of the page's own when the host cannot", async () => {
    const pet = setup();
    pet.host.fail("open_external_url");
    await pet.start();
    pet.service.last.answer(NOT_LINKED);
    await settle();
    expect(pet.windows).toEqual([CUSTOMIZE]);
    expect(pet.file().hasOpenedMipoOnce).toBe(true);
  });
});

describe("requests", () => {
  it("asks at once with the bearer key until a loadout is applied, then waits from its version", async () => {
    const pet = setup();
    await pet.start();
    expect(pet.service.last.url).toBe(`${BASE}/api/device/${ID}/loadout`);
    expect(pet.service.last.init.headers).toEqual({ Authorization: `Bearer ${KEY}` });
    pet.service.last.answer({ linked: true, loadout: loadout(1712) });
    await settle();
    await pet.advance(RETRY_DELAY_MS);
    expect(pet.service.last.url).toBe(
      `${BASE}/api/device/${ID}/loadout?wait=1&since=1712&timeout=9000`,
    );
    expect(pet.service.last.init.headers).toEqual({ Authorization: `Bearer ${KEY}` });
  });

  it("asks again 400 ms after a 503 and opens nothing, even on a first run", async () => {
    const pet = setup();
    await pet.start();
    pet.service.last.answer("busy", 503);
    await settle();
    await pet.advance(RETRY_DELAY_MS - 1);
    expect(pet.service.requests).toHaveLength(1);
    await pet.advance(1);
    expect(pet.service.requests).toHaveLength(2);
    expect(pet.opened()).toEqual([]);
    expect(pet.sync.view).toEqual({ linked: false, petName: null });
  });

  it.each([
    { name: "is no JSON", body: "<html>", status: 200 },
    { name: "is no object", body: "null", status: 200 },
    { name: "is larger than an answer can be", body: " ".repeat(70_000) + "{}", status: 200 },
  ])("counts an answer that $name as a failure", async ({ body, status }) => {
    const pet = setup({ files: { hasOpenedMipoOnce: true } });
    await pet.start();
    pet.service.last.answer(body, status);
    await settle();
    await pet.advance(RETRY_DELAY_MS - 1);
    expect(pet.service.requests).toHaveLength(1);
    await pet.advance(1);
    expect(pet.service.requests).toHaveLength(2);
    expect(pet.sync.view.linked).toBe(false);
  });

  /**
   * A body of 64 KiB pieces, `total` bytes in all, that makes a piece only when one is read and
   * counts the pieces read and whether it was told to stop.
   */
  function pieces(total: number) {
    const piece = new Uint8Array(64 * 1024).fill(0x20);
    const body = { read: 0, cancelled: false, stream: null as unknown as ReadableStream };
    body.stream = new ReadableStream<Uint8Array>(
      {
        pull: (controller) => {
          if (body.read * piece.length >= total) return controller.close();
          body.read += 1;
          controller.enqueue(piece);
        },
        cancel: () => void (body.cancelled = true),
      },
      { highWaterMark: 0 },
    );
    return body;
  }

  const HUNDRED_MB = 100 * 1024 * 1024;
  it.each([
    { name: "declares 100 MB", length: HUNDRED_MB, status: 200, readAtMost: 0 },
    { name: "sends 100 MB without declaring it", length: null, status: 200, readAtMost: 2 },
    { name: "answers 503 with 100 MB", length: null, status: 503, readAtMost: 0 },
  ])(
    "breaks off an answer that $name, reading no more than the cap, and asks again",
    async ({ length, status, readAtMost }) => {
      const pet = setup({ files: { hasOpenedMipoOnce: true } });
      await pet.start();
      const body = pieces(HUNDRED_MB);
      const headers = length === null ? undefined : { "Content-Length": String(length) };
      pet.service.last.respond(new Response(body.stream, { status, headers }));
      await settle();
      expect(body.read).toBeLessThanOrEqual(readAtMost);
      expect(body.cancelled).toBe(true);
      // The request itself is ended too, so the network side stops fetching what is not wanted.
      expect(pet.service.last.aborted).toBe(true);
      await pet.advance(RETRY_DELAY_MS);
      expect(pet.service.requests).toHaveLength(2);
    },
  );

  it("reads an answer whose declared length fits the cap", async () => {
    const pet = setup({ files: { hasOpenedMipoOnce: true } });
    await pet.start();
    const text = JSON.stringify({ linked: true, petName: "Bean", loadout: loadout(3) });
    const headers = { "Content-Length": String(text.length) };
    pet.service.last.respond(new Response(text, { headers }));
    await settle();
    expect(pet.applied.map((record) => record.updatedAt)).toEqual([3]);
  });

  it.each([
    { name: "at once", answerAfter: 0, nextAfter: 400 },
    { name: "after 150 ms", answerAfter: 150, nextAfter: 250 },
    { name: "after 399 ms", answerAfter: 399, nextAfter: 1 },
    { name: "after 400 ms", answerAfter: 400, nextAfter: 0 },
    { name: "after a held 9 s", answerAfter: 9_000, nextAfter: 0 },
  ])(
    "sends the next request no sooner than 400 ms after the last: answered $name",
    async ({ answerAfter, nextAfter }) => {
      const pet = setup({ files: { hasOpenedMipoOnce: true } });
      pet.jumpWallClock(FIRST_OPEN_WINDOW_MS);
      await pet.start();
      for (const body of [NOT_LINKED, { linked: true, loadout: loadout(4) }, NOT_LINKED]) {
        const count = pet.service.requests.length;
        await pet.advance(answerAfter);
        pet.service.last.answer(body);
        await settle();
        if (nextAfter > 0) {
          await pet.advance(nextAfter - 1);
          expect(pet.service.requests).toHaveLength(count);
          await pet.advance(1);
        }
        expect(pet.service.requests).toHaveLength(count + 1);
      }
    },
  );

  it("gives up on a request that never answers after its time limit and asks again", async () => {
    const pet = setup({ files: { hasOpenedMipoOnce: true } });
    await pet.start();
    await pet.advance(REQUEST_TIME_LIMIT_MS - 1);
    expect(pet.service.last.aborted).toBe(false);
    await pet.advance(1);
    expect(pet.service.requests[0]!.aborted).toBe(true);
    await pet.advance(RETRY_DELAY_MS - 1);
    expect(pet.service.requests).toHaveLength(1);
    await pet.advance(1);
    expect(pet.service.requests).toHaveLength(2);
  });

  it("gives up after the time limit on a body that never ends", async () => {
    const pet = setup({ files: { hasOpenedMipoOnce: true } });
    await pet.start();
    const endless = new ReadableStream<Uint8Array>({
      start: (controller) => controller.enqueue(new TextEncoder().encode('{"linked":')),
    });
    pet.service.last.respond(new Response(endless));
    await pet.advance(REQUEST_TIME_LIMIT_MS - 1);
    expect(pet.service.requests).toHaveLength(1);
    await pet.advance(1);
    await pet.advance(RETRY_DELAY_MS);
    expect(pet.service.requests).toHaveLength(2);
  });
});

describe("answers", () => {
  /** A started pet whose first answer was `first`, with the next request on its way. */
  async function answered(first: unknown) {
    const pet = setup({ files: { hasOpenedMipoOnce: true, petHue: 10, petForm: "arms" } });
    pet.jumpWallClock(FIRST_OPEN_WINDOW_MS);
    await pet.start();
    pet.service.last.answer(first);
    await settle();
    await pet.advance(RETRY_DELAY_MS);
    return pet;
  }

  it("applies a linked loadout at once and saves wings as blob, hue -30 as 330, size 2 as 1.35", async () => {
    const pet = await answered({
      linked: true,
      petName: "Bean",
      loadout: loadout(3, { form: "wings", hue: -30, size: 2 }),
    });
    expect(pet.sync.view).toEqual({ linked: true, petName: "Bean" });
    expect(pet.applied).toEqual([{ hue: 330, size: 2, form: "blob", updatedAt: 3 }]);
    expect(pet.file()).toMatchObject({ petHue: 330, petForm: "blob", petSize: 1.35 });
  });

  it("shows a linked pet whose name is only spaces as Mipo", async () => {
    const pet = await answered({ linked: true, petName: "   ", loadout: loadout(3) });
    expect(pet.sync.view).toEqual({ linked: true, petName: "Mipo" });
  });

  it.each([
    { name: "marked unchanged", next: { linked: true, unchanged: true, loadout: loadout(9) } },
    { name: "of the same version", next: { linked: true, loadout: loadout(3, { hue: 90 }) } },
  ])("changes only linked and the name on an answer $name", async ({ next }) => {
    const pet = await answered({ linked: true, petName: "Bean", loadout: loadout(3) });
    pet.service.last.answer({ ...next, petName: "Bun" });
    await settle();
    expect(pet.sync.view).toEqual({ linked: true, petName: "Bun" });
    expect(pet.applied).toHaveLength(1);
    expect(pet.file().petHue).toBe(200);
    await pet.advance(RETRY_DELAY_MS);
    expect(pet.service.last.url).toContain("since=3&");
  });

  it("applies only newer loadouts, and keeps waiting from the last one once unlinked", async () => {
    const pet = await answered({ linked: true, loadout: loadout(3) });
    pet.service.last.answer({ linked: true, loadout: loadout(5, { hue: 90 }) });
    await settle();
    expect(pet.applied.map((record) => record.updatedAt)).toEqual([3, 5]);
    await pet.advance(RETRY_DELAY_MS);
    pet.service.last.answer(NOT_LINKED);
    await settle();
    expect(pet.sync.view).toEqual({ linked: false, petName: null });
    expect(pet.file().petHue).toBe(90);
    await pet.advance(RETRY_DELAY_MS);
    expect(pet.service.last.url).toContain("wait=1&since=5&");
  });

  it("does not apply a loadout while not linked", async () => {
    const pet = await answered({ linked: false, loadout: loadout(3) });
    expect(pet.applied).toEqual([]);
    expect(pet.file()).toMatchObject({ petHue: 10, petForm: "arms" });
    expect(pet.service.last.url).not.toContain("wait=1");
  });
});

describe("the page operations", () => {
  it.each([
    { linked: false, page: `${BASE}/login?device=${ID}&key=${KEY}` },
    { linked: true, page: `${BASE}/account` },
  ])("open the account button's page, linked $linked, and set the flag", async (case_) => {
    const pet = setup({ files: { hasOpenedMipoOnce: true } });
    pet.jumpWallClock(FIRST_OPEN_WINDOW_MS);
    await pet.start();
    pet.service.last.answer(case_.linked ? { linked: true, loadout: loadout(1) } : NOT_LINKED);
    await settle();
    delete pet.file().hasOpenedMipoOnce;
    await pet.sync.openAccountSite();
    expect(pet.opened()).toEqual([case_.page]);
    expect(pet.file().hasOpenedMipoOnce).toBe(true);
    await pet.sync.openMipoSite();
    expect(pet.opened()).toEqual([case_.page, CUSTOMIZE]);
  });

  it("work with the loop disabled, which sends nothing", async () => {
    const pet = setup({ enabled: false });
    await pet.start();
    await pet.sync.openMipoSite();
    await pet.advance(10_000);
    expect(pet.service.requests).toEqual([]);
    expect(pet.opened()).toEqual([CUSTOMIZE]);
  });

  it("hand the loop the identity they fetched when the store keeps none", async () => {
    const pet = setup({ files: { hasOpenedMipoOnce: true }, failStore: true });
    pet.jumpWallClock(FIRST_OPEN_WINDOW_MS);
    await pet.start();
    const firstId = pet.service.last.url.split("/")[5];
    pet.service.last.answer(NOT_LINKED);
    await settle();
    await pet.sync.openMipoSite();
    // The page opened last; a store that cannot be read also lets the loop open one by itself.
    const opened = new URL(pet.opened().at(-1) as string);
    const pageId = opened.searchParams.get("device")!;
    expect(pageId).not.toBe(firstId);
    await pet.advance(RETRY_DELAY_MS);
    expect(pet.service.last.url.split("/")[5]).toBe(pageId);
    expect(pet.service.last.init.headers).toEqual({
      Authorization: `Bearer ${opened.searchParams.get("key")}`,
    });
  });
  it("keep the identity a page was opened with while the loop was fetching its own", async () => {
    const pet = setup({ files: { hasOpenedMipoOnce: true }, failStore: true });
    const opening = pet.sync.openMipoSite();
    await pet.start();
    await opening;
    const pageId = new URL(pet.opened()[0] as string).searchParams.get("device");
    expect(pet.service.last.url.split("/")[5]).toBe(pageId);
  });
});

describe("stopping", () => {
  it("breaks off the request on its way, publishes nothing more and leaves no timer", async () => {
    const pet = setup();
    await pet.start();
    pet.sync.unmount();
    await settle();
    expect(pet.service.last.aborted).toBe(true);
    expect(pet.runtime.pendingTimers).toBe(0);
    await pet.advance(60_000);
    expect(pet.service.requests).toHaveLength(1);
    expect(pet.opened()).toEqual([]);
    expect(pet.sync.view).toEqual({ linked: false, petName: null });
  });

  it("ends a pause between requests at once", async () => {
    const pet = setup({ files: { hasOpenedMipoOnce: true } });
    await pet.start();
    pet.service.last.answer("busy", 503);
    await settle();
    pet.sync.unmount();
    expect(pet.runtime.pendingTimers).toBe(0);
    await pet.advance(RETRY_DELAY_MS);
    expect(pet.service.requests).toHaveLength(1);
  });

  it("starts a new loop when mounted again", async () => {
    const pet = setup({ files: { hasOpenedMipoOnce: true } });
    await pet.start();
    pet.sync.unmount();
    await pet.start();
    expect(pet.service.requests).toHaveLength(2);
    pet.service.last.answer({ linked: true, petName: "Bean", loadout: loadout(2) });
    await settle();
    expect(pet.sync.view.petName).toBe("Bean");
  });
});

describe("the device key", () => {
  afterEach(() => vi.restoreAllMocks());

  it("appears in nothing the pet logs or publishes", async () => {
    const logged: unknown[] = [];
    for (const level of ["log", "info", "warn", "error", "debug"] as const) {
      vi.spyOn(console, level).mockImplementation((...args) => logged.push(...args));
    }
    const pet = setup();
    pet.host.fail("open_external_url");
    await pet.start();
    const views = [pet.sync.view];
    pet.sync.subscribe((view) => views.push(view));
    const answers = [
      () => pet.service.last.fail(),
      () => pet.service.last.answer("busy", 503),
      () => pet.service.last.answer("{broken"),
      () => pet.service.last.answer({ linked: true, petName: "Bean", loadout: loadout(1) }),
      () => pet.service.last.answer({ linked: true, loadout: loadout(2) }),
    ];
    for (const answer of answers) {
      answer();
      await settle();
      await pet.advance(RETRY_DELAY_MS);
    }
    await pet.advance(REQUEST_TIME_LIMIT_MS);
    await pet.sync.openAccountSite();
    pet.sync.unmount();
    await settle();
    expect(JSON.stringify(views)).not.toContain(KEY);
    expect(views.at(-1)).toEqual({ linked: true, petName: "Mipo" });
    // Nothing at all is logged, the key least of all.
    expect(logged).toEqual([]);
    expect(pet.opened()).toEqual([`${BASE}/customize?device=${ID}&key=${KEY}`, `${BASE}/account`]);
    expect(pet.service.requests.length).toBeGreaterThan(5);
  });
});
