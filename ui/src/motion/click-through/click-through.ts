// Click-through: the pet window is a transparent rectangle, but only the pet and the panel may
// take clicks. The page cannot see the pointer while its window lets events through, so the
// global cursor is polled, the element under it is looked up in the document, and the window is
// switched between ignoring and taking cursor events.
import type { HostApi } from "../../host/host-api";
import type { Runtime } from "../../host/runtime";
import type { Cell } from "../../behaviour/pet-root/pet-cells";
import { TimerSlot, type Scheduler } from "../../shared/timer-slot";
import { takePointerSample, type PointerSampleHost } from "../pointer-sample/pointer-sample";

export const POLL_MS = 50;
/** A switch to ignoring follows the last change by at least this long, so edges do not flicker. */
export const IGNORE_HOLD_MS = 80;

export type ClickThroughHost = PointerSampleHost & {
  window: Pick<HostApi["window"], "setIgnoreCursorEvents">;
};

/** The document facilities the hit test needs, handed in so that tests can script them. */
export interface HitTestDocument {
  /** The viewport's size in logical pixels. */
  viewport(): { width: number; height: number };
  /** The topmost element at a viewport point that accepts pointer events, if any. */
  elementAt(x: number, y: number): Element | null;
}

export interface ClickThroughOptions {
  capturingRef: Cell<boolean>;
  overPetRef: Cell<boolean>;
  panelOpenRef: Cell<boolean>;
  host: ClickThroughHost;
  runtime: Runtime;
  /** The page's shared clock for 50 ms polls; the module's own timer when absent. */
  pollClock?: Scheduler;
  hitTest: HitTestDocument;
}

/** The page's own document: elementFromPoint skips elements whose style turns pointer events off. */
export const pageHitTest: HitTestDocument = {
  viewport: () => ({
    width: document.documentElement.clientWidth,
    height: document.documentElement.clientHeight,
  }),
  elementAt: (x, y) => document.elementFromPoint(x, y),
};

const marked = (element: Element | null, attribute: string) =>
  element?.closest(`[${attribute}]`) != null;

export class ClickThrough {
  private readonly timer: TimerSlot;
  /** The value last sent to the shell; true means ignoring. */
  private ignoring = true;
  private lastChange = 0;
  private pollInProgress = false;
  private stopped = true;
  // Moves on at every mount and unmount, so a poll answered after its mount ended does nothing.
  private generation = 0;

  constructor(private readonly options: ClickThroughOptions) {
    this.timer = new TimerSlot(options.pollClock ?? options.runtime);
  }

  mount(): void {
    this.generation += 1;
    this.stopped = false;
    // The window starts letting clicks through; the first poll decides from where the pointer is.
    this.send(true);
    this.options.overPetRef.current = false;
    this.schedule();
  }

  unmount(): void {
    this.generation += 1;
    this.stopped = true;
    this.timer.cancel();
    this.options.overPetRef.current = false;
    // A torn-down view must not leave a window that no click can reach.
    this.send(false);
  }

  private schedule(): void {
    this.timer.start(POLL_MS, () => {
      this.schedule();
      this.poll();
    });
  }

  private poll(): void {
    if (this.stopped || this.pollInProgress) return;
    const { capturingRef, overPetRef, panelOpenRef, host } = this.options;
    if (capturingRef.current) {
      overPetRef.current = true;
      this.apply(false);
      return;
    }
    this.pollInProgress = true;
    const panelOpen = panelOpenRef.current;
    const asked = this.generation;
    // The sample rejects on any failed or unusable answer, even one the host throws at once.
    takePointerSample(host)
      .then((answer) => {
        if (asked !== this.generation || capturingRef.current) return;
        this.hitTest(
          answer.pointer.x - answer.window.x,
          answer.pointer.y - answer.window.y,
          panelOpen,
        );
      })
      .catch(() => {
        // A failed query keeps the state the last successful poll left.
      })
      .finally(() => {
        this.pollInProgress = false;
      });
  }

  /** Decides from the window-local point (logical pixels) whether the window takes events. */
  private hitTest(x: number, y: number, panelOpen: boolean): void {
    const { overPetRef, hitTest } = this.options;
    const { width, height } = hitTest.viewport();
    if (x < 0 || y < 0 || x > width || y > height) {
      overPetRef.current = false;
      this.apply(!panelOpen);
      return;
    }
    const element = hitTest.elementAt(x, y);
    if (marked(element, "data-pet-pass")) {
      overPetRef.current = false;
      this.apply(!panelOpen);
      return;
    }
    const hit = marked(element, "data-pet-hit") && !marked(element, "data-mipo-dismiss");
    overPetRef.current = hit;
    this.apply(panelOpen ? false : !hit);
  }

  private apply(ignore: boolean): void {
    if (this.stopped || ignore === this.ignoring) return;
    // Only the switch to ignoring waits: taking events late would swallow the user's click.
    if (ignore && this.options.runtime.now() - this.lastChange < IGNORE_HOLD_MS) return;
    this.send(ignore);
  }

  private send(ignore: boolean): void {
    this.ignoring = ignore;
    this.lastChange = this.options.runtime.now();
    try {
      // A failure is not retried: the applied state already holds the wanted value.
      this.options.host.window.setIgnoreCursorEvents(ignore).catch(() => {});
    } catch {
      // As above: a host that fails before answering changes nothing here.
    }
  }
}
