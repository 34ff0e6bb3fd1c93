import type { ForegroundApp } from "../../host/host-types";
import type { Runtime } from "../../host/runtime";
import type { PetState } from "../pet-state";
import { randomInt } from "../../shared/random";
import { TimerSlot } from "../../shared/timer-slot";
import { ViewStore } from "../../shared/view-store";

/** The one host operation this reaction needs; the page's host gives it. */
export interface ForegroundAppHost {
  getForegroundApp(): Promise<ForegroundApp | null>;
}

export interface ForegroundAppView {
  /** The last application the host reported; a `null` answer keeps it. */
  app: ForegroundApp | null;
  /** Whether the latest visibility draw chose to show the icon. */
  shown: boolean;
}

export interface ForegroundAppReactionOptions {
  runtime: Runtime;
  host: ForegroundAppHost;
}

const POLL_MS = 700;
const FIRST_DRAW_MS: readonly [number, number] = [2_000, 8_000];
const NEXT_DRAW_MS: readonly [number, number] = [22_000, 50_000];
const SHOW_CHANCE = 0.15;

/** The icon the figure shows: the last app, when the draw says so and the pet is awake. */
export function shownForegroundApp(view: ForegroundAppView, state: PetState): ForegroundApp | null {
  return view.shown && state !== "SLEEPING" ? view.app : null;
}

/**
 * Keeps track of the application the user works in and now and then lets the pet show its
 * icon. The host is asked every 700 ms, but never again while a lookup is still running: a
 * slow lookup (icon extraction can take a while) would otherwise pile requests up in the host.
 * A tick that finds one running is skipped, and the next tick after its answer asks again.
 */
export class ForegroundAppReaction {
  private readonly store = new ViewStore<ForegroundAppView>({ app: null, shown: false });
  private readonly pollTimer: TimerSlot;
  private readonly visibilityTimer: TimerSlot;
  // Moves on at every mount and unmount: an answer is kept only while the mount that asked
  // for it lasts.
  private generation = 0;
  // Set from a lookup's request until its answer, whichever mount asked for it: an unmount
  // drops the answer but cannot take the request back from the host.
  private lookupRunning = false;

  constructor(private readonly options: ForegroundAppReactionOptions) {
    this.pollTimer = new TimerSlot(options.runtime);
    this.visibilityTimer = new TimerSlot(options.runtime);
  }

  get view(): ForegroundAppView {
    return this.store.current;
  }

  subscribe(listener: (view: ForegroundAppView) => void): () => void {
    return this.store.subscribe(listener);
  }

  mount(): void {
    this.generation += 1;
    this.poll();
    this.startVisibilityTimer(FIRST_DRAW_MS);
  }

  unmount(): void {
    this.generation += 1;
    this.pollTimer.cancel();
    this.visibilityTimer.cancel();
  }

  private poll(): void {
    this.pollTimer.start(POLL_MS, () => this.poll());
    if (this.lookupRunning) return;
    const asked = this.generation;
    const accept = (app: ForegroundApp | null) => {
      this.lookupRunning = false;
      if (asked !== this.generation || !app) return;
      const current = this.store.current.app;
      // The same application answered again keeps its record, so nothing redraws.
      if (current && current.name === app.name && current.iconDataUrl === app.iconDataUrl) return;
      this.store.update({ app });
    };
    this.lookupRunning = true;
    try {
      this.options.host.getForegroundApp().then(accept, () => {
        // A failed lookup is ignored: the icon keeps showing the last application.
        this.lookupRunning = false;
      });
    } catch {
      // A host that fails before answering is treated like a failed lookup.
      this.lookupRunning = false;
    }
  }

  private startVisibilityTimer([min, max]: readonly [number, number]): void {
    this.visibilityTimer.start(randomInt(this.options.runtime, min, max), () => {
      this.store.update({ shown: this.options.runtime.random() < SHOW_CHANCE });
      this.startVisibilityTimer(NEXT_DRAW_MS);
    });
  }
}
