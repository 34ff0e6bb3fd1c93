// Brings the pet back when its window has ended up mostly off every screen, for example after
// the monitor it stood on was unplugged. Every 5 seconds it checks where the window is and, if
// less than half of the pet's hit box is on any screen, moves the pet to the default place of
// the monitor it belongs to. The move goes through the page's one placement, so it never
// interleaves with other layout work; the root saves the new position after the window moves.
import type { HostApi } from "../../host/host-api";
import type { Runtime } from "../../host/runtime";
import { TimerSlot } from "../../shared/timer-slot";
import { defaultPlace, mostlyOnScreen, type ScreenRect } from "../placement/geometry";
import type { Placement } from "../placement/placement";
import { COORDINATE_LIMIT, validFactor, validPoint } from "../pointer-sample/pointer-sample";

export type KeeperHost = {
  window: Pick<HostApi["window"], "isVisible" | "outerPosition" | "scaleFactor">;
};

export type KeeperPlacement = Pick<Placement, "screenRects" | "currentScreenRect" | "movePetTo">;

export interface OnScreenKeeperOptions {
  runtime: Runtime;
  host: KeeperHost;
  placement: KeeperPlacement;
  /** Read at every use, so that the newest cell of the gesture controller counts. */
  carrying: () => boolean;
}

const CHECK_MS = 5_000;

/** A rectangle made from a broken monitor answer is left out, as if the monitor were not there. */
function usableRect(rect: ScreenRect): boolean {
  const coordinate = (n: number) => Number.isFinite(n) && Math.abs(n) <= COORDINATE_LIMIT;
  const side = (n: number) => Number.isFinite(n) && n > 0 && n <= COORDINATE_LIMIT;
  return coordinate(rect.x) && coordinate(rect.y) && side(rect.w) && side(rect.h);
}

export class OnScreenKeeper {
  private readonly checkTimer: TimerSlot;
  // Moves on at every mount and unmount: a check goes on only while the mount that began it lasts.
  private generation = 0;
  // Set from a check's first query until it ends, whichever mount started it.
  private checking = false;

  constructor(private readonly options: OnScreenKeeperOptions) {
    this.checkTimer = new TimerSlot(options.runtime);
  }

  mount(): void {
    this.generation += 1;
    this.check();
  }

  unmount(): void {
    this.generation += 1;
    this.checkTimer.cancel();
  }

  private check(): void {
    this.checkTimer.start(CHECK_MS, () => this.check());
    if (this.checking || this.options.carrying()) return;
    this.checking = true;
    const done = () => {
      this.checking = false;
    };
    // A failed query or move ends the check without changes; the next one tries again.
    this.keep(this.generation).then(done, done);
  }

  private async keep(asked: number): Promise<void> {
    const { host, placement, carrying } = this.options;
    const current = () => asked === this.generation && !carrying();
    const [visible, position, scale] = await Promise.all([
      host.window.isVisible(),
      host.window.outerPosition(),
      host.window.scaleFactor(),
    ]);
    // A hidden window stays hidden: the tray and the menu hide it on purpose, and moving it
    // could not bring it back into view anyway.
    if (!current() || visible !== true) return;
    const factor = validFactor(scale);
    const physical = validPoint(position);
    const windowPosition = { x: physical.x / factor, y: physical.y / factor };
    const rects = (await placement.screenRects(factor)).filter(usableRect);
    if (!current() || rects.length === 0) return;
    if (mostlyOnScreen(windowPosition, rects)) return;
    const rect = await placement.currentScreenRect();
    // A carry that began meanwhile keeps the window under the pointer.
    if (!current() || !rect || !usableRect(rect)) return;
    await placement.movePetTo(defaultPlace(rect));
  }
}
