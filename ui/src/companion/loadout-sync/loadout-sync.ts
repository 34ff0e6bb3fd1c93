// Keeps the pet in step with the companion service while the pet view lives: publishes whether
// the device is linked and the pet's name, applies and saves every newer loadout, and opens the
// site's pages, by request and once by itself for an installation that is not linked yet.
import type { Runtime } from "../../host/runtime";
import { saveForm, saveHue } from "../../settings/saved-look";
import type { SettingsStore } from "../../settings/settings-store";
import { TimerSlot, type Scheduler } from "../../shared/timer-slot";
import { ViewStore } from "../../shared/view-store";
import type { DeviceIdentitySource } from "../device-identity/device-identity";
import {
  accountPage,
  bearer,
  customizePage,
  loadoutAddress,
  loginPage,
  type DeviceIdentity,
} from "../service-addresses/service-addresses";
import {
  hasOpenedSiteOnce,
  markSiteOpened,
  openAddress,
  type SiteOpener,
} from "../site-navigation/site-navigation";
import { MAX_ANSWER_BYTES, readBoundedText } from "./bounded-body";
import { readLoadoutAnswer, type LoadoutAnswer, type LoadoutRecord } from "./loadout-answer";

/** The pause before the next request after a failure, and the least time between two requests. */
export const RETRY_DELAY_MS = 400;
/**
 * The longest a request may take, body included, before it counts as failed. Well above the
 * 9,000 ms the service may hold a waiting request, so only a lost connection runs into it.
 */
export const REQUEST_TIME_LIMIT_MS = 30_000;
/** How long after start an answer may still open the customize page by itself. */
export const FIRST_OPEN_WINDOW_MS = 30_000;

/** The one network call the sync makes; the page's `fetch` gives it. */
export type ServiceFetch = (url: string, init: RequestInit) => Promise<Response>;

export interface LoadoutSyncView {
  linked: boolean;
  /** The pet's name while linked, "Mipo" when the service gives none; null while not linked. */
  petName: string | null;
}

export interface LoadoutSyncOptions {
  runtime: Pick<Runtime, "now"> & Scheduler;
  /** Wall-clock milliseconds, for the first-open window. */
  wallClock: () => number;
  fetch: ServiceFetch;
  settings: SettingsStore;
  identity: DeviceIdentitySource;
  opener: SiteOpener;
  /** Stores the pet's size, clamped; failures are the caller's to ignore. */
  saveSize(size: number): Promise<unknown>;
  /** The service's base address, without a trailing "/". */
  baseAddress: string;
  /** Shows a newer loadout on the pet at once. */
  onLoadout(record: LoadoutRecord): void;
  /** When false the loop never runs; the page operations still work. */
  enabled?: boolean;
}

const NOT_SUCCESS = Symbol("not a success status");

class RequestTimeLimitError extends Error {}

/**
 * One run of the poll loop, from a mount to its unmount. Stopping it ends its waits at once and
 * breaks off the request on its way, whose answer would be dropped anyway.
 */
class LoopRun {
  stopped = false;
  private readonly pause: TimerSlot;
  private readonly limit: TimerSlot;
  private wake: (() => void) | null = null;
  private controller: AbortController | null = null;

  constructor(scheduler: Scheduler) {
    this.pause = new TimerSlot(scheduler);
    this.limit = new TimerSlot(scheduler);
  }

  /** Resolves after `ms`, or as soon as the run stops. */
  sleep(ms: number): Promise<void> {
    return new Promise((resolve) => {
      this.wake = resolve;
      this.pause.start(ms, () => {
        this.wake = null;
        resolve();
      });
    });
  }

  /**
   * Runs one request under the time limit; running past it rejects and aborts the request. Once
   * it has settled, whatever the outcome, the request is aborted all the same: nothing more of it
   * is wanted, and a body broken off or left unread would otherwise go on loading.
   */
  async limited<T>(request: (signal: AbortSignal) => Promise<T>): Promise<T> {
    const controller = new AbortController();
    this.controller = controller;
    // Settles the wait even for a request that does not listen to its signal.
    const expired = new Promise<never>((_, reject) => {
      this.limit.start(REQUEST_TIME_LIMIT_MS, () => {
        controller.abort();
        reject(new RequestTimeLimitError("no answer in time"));
      });
    });
    try {
      return await Promise.race([request(controller.signal), expired]);
    } finally {
      this.limit.cancel();
      this.controller = null;
      controller.abort();
    }
  }

  stop(): void {
    this.stopped = true;
    this.pause.cancel();
    this.limit.cancel();
    this.controller?.abort();
    this.wake?.();
    this.wake = null;
  }
}

export class LoadoutSync {
  private readonly store = new ViewStore<LoadoutSyncView>({ linked: false, petName: null });
  private readonly startTime: number;
  private lastApplied = 0;
  private cachedIdentity: DeviceIdentity | null = null;
  private autoOpenAttempted = false;
  private run: LoopRun | null = null;

  constructor(private readonly options: LoadoutSyncOptions) {
    this.startTime = options.wallClock();
  }

  get view(): LoadoutSyncView {
    return this.store.current;
  }

  subscribe(listener: (view: LoadoutSyncView) => void): () => void {
    return this.store.subscribe(listener);
  }

  mount(): void {
    if (this.options.enabled === false) return;
    const run = new LoopRun(this.options.runtime);
    this.run = run;
    void this.loop(run);
  }

  unmount(): void {
    this.run?.stop();
    this.run = null;
  }

  /** Opens the customize page with this device's identity. Never rejects. */
  readonly openMipoSite = (): Promise<void> =>
    this.openSite((identity) => customizePage(this.options.baseAddress, identity));

  /** Opens the account page while linked, else the login page with the identity. Never rejects. */
  readonly openAccountSite = (): Promise<void> =>
    this.openSite((identity) =>
      this.store.current.linked
        ? accountPage(this.options.baseAddress)
        : loginPage(this.options.baseAddress, identity),
    );

  private async openSite(address: (identity: DeviceIdentity) => string): Promise<void> {
    try {
      // Fetched afresh, so a pair replaced in the settings file is the one the loop sends next.
      const identity = await this.options.identity.getOrCreate();
      this.cachedIdentity = identity;
      await openAddress(this.options.opener, address(identity));
      await markSiteOpened(this.options.settings);
    } catch {
      // Nothing is shown; the button can be pressed again.
    }
  }

  private async loop(run: LoopRun): Promise<void> {
    while (!run.stopped) {
      let delay: number;
      try {
        delay = await this.poll(run);
      } catch {
        if (run.stopped) return;
        await this.openAfterFailure(run);
        delay = RETRY_DELAY_MS;
      }
      if (run.stopped) return;
      if (delay > 0) await run.sleep(delay);
    }
  }

  /** One request and the handling of its answer; gives the pause before the next request. */
  private async poll(run: LoopRun): Promise<number> {
    if (this.cachedIdentity === null) {
      const fetched = await this.options.identity.getOrCreate();
      // A page opened meanwhile has cached the identity it gave the site; that one stays.
      this.cachedIdentity ??= fetched;
    }
    const identity = this.cachedIdentity;
    if (run.stopped) return 0;
    const since = this.lastApplied > 0 ? this.lastApplied : null;
    const sentAt = this.options.runtime.now();
    const body = await run.limited((signal) => this.request(identity, since, signal));
    if (run.stopped) return 0;
    if (body === NOT_SUCCESS) return RETRY_DELAY_MS;
    const answer = readLoadoutAnswer(body, this.lastApplied);
    await this.openOnFirstAnswer(answer.saysLinked, run);
    this.apply(answer, run);
    // A service that answers at once (one that does not hold requests, or an unlinked device
    // before the first loadout) would otherwise be asked again and again without pause.
    return Math.max(0, RETRY_DELAY_MS - (this.options.runtime.now() - sentAt));
  }

  /** The parsed answer body, or NOT_SUCCESS for a status outside the success range. */
  private async request(
    identity: DeviceIdentity,
    since: number | null,
    signal: AbortSignal,
  ): Promise<unknown> {
    const response = await this.options.fetch(
      loadoutAddress(this.options.baseAddress, identity.deviceId, since),
      {
        method: "GET",
        headers: { Authorization: bearer(identity) },
        signal,
        credentials: "omit",
        referrerPolicy: "no-referrer",
      },
    );
    if (!response.ok) {
      // The body is not read; dropping it lets the connection go.
      response.body?.cancel().catch(() => undefined);
      return NOT_SUCCESS;
    }
    return JSON.parse(await readBoundedText(response, MAX_ANSWER_BYTES)) as unknown;
  }

  /**
   * An installation that is not linked opens the customize page once per run when an answer
   * comes within the first-open window, and later only while the site has never been opened.
   */
  private async openOnFirstAnswer(saysLinked: boolean, run: LoopRun): Promise<void> {
    if (run.stopped || this.autoOpenAttempted || saysLinked) return;
    const openedBefore = await hasOpenedSiteOnce(this.options.settings);
    const early = this.options.wallClock() - this.startTime < FIRST_OPEN_WINDOW_MS;
    if (openedBefore && !early) return;
    await this.autoOpen(run);
  }

  /** After a failed request, the customize page opens by itself only if it never has. */
  private async openAfterFailure(run: LoopRun): Promise<void> {
    if (this.autoOpenAttempted) return;
    if (await hasOpenedSiteOnce(this.options.settings)) return;
    await this.autoOpen(run);
  }

  private async autoOpen(run: LoopRun): Promise<void> {
    // Checked again after the flag was read: the pet may have gone meanwhile.
    if (run.stopped || this.autoOpenAttempted) return;
    this.autoOpenAttempted = true;
    await this.openMipoSite();
  }

  private apply(answer: LoadoutAnswer, run: LoopRun): void {
    if (!run.stopped) this.store.update({ linked: answer.linked, petName: answer.petName });
    const record = answer.loadout;
    if (record === null) return;
    this.lastApplied = record.updatedAt;
    if (!run.stopped) {
      try {
        this.options.onLoadout(record);
      } catch {
        // The pet keeps what it showed; the loadout is saved for the next start all the same.
      }
    }
    // Not waited for: the three saves run beside each other and the next request.
    const { settings } = this.options;
    for (const save of [
      () => saveHue(settings, record.hue),
      () => this.options.saveSize(record.size),
      () => saveForm(settings, record.form),
    ]) {
      try {
        save().catch(() => undefined);
      } catch {
        // Saving ignores failures; the applied look stays for this run.
      }
    }
  }
}
