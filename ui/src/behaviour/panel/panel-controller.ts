// The panel controller: opens and closes the card beside the pet. Opening picks the side with
// room on the pet's monitor, grows the window on that side (the placement keeps the pet where it
// is on the screen) and puts the card level with the pet; closing shrinks the window back first
// and stops drawing the card afterwards, so the card never hangs outside a shrunken window.
//
// Two marks that redraw nothing decide what a request does: the open mark (the panel is
// logically open) and the busy mark (an open or close is under way). Requests that arrive while
// one is under way are dropped, never queued.
import type { HostApi } from "../../host/host-api";
import type { Runtime } from "../../host/runtime";
import type { Placement } from "../../motion/placement/placement";
import { ViewStore } from "../../shared/view-store";
import {
  CLOSED,
  currentLayout,
  currentMetrics,
  subscribeToLayoutChanges,
  type PanelSide,
  type WindowLayout,
} from "../layout/layout";
import { cardTopFor, clampCardTop, panelSideFor } from "./panel-geometry";
import { TapBurst } from "./tap-burst";

export interface PanelLayout {
  /** The card's left edge in the window. */
  panelLeft: number;
  /** The card's top edge in the window. */
  panelTop: number;
  side: PanelSide;
}

export interface PanelView {
  /** True while the card is drawn. */
  open: boolean;
  layout: PanelLayout;
}

export const INITIAL_PANEL_LAYOUT: PanelLayout = { panelLeft: 0, panelTop: 8, side: "right" };

export type PanelPlacement = Pick<
  Placement,
  "applyPanelState" | "petScreenOrigin" | "currentScreenRect"
>;

export interface PanelControllerOptions {
  placement: PanelPlacement;
  host: Pick<HostApi, "listen">;
  runtime: Pick<Runtime, "now" | "setTimeout" | "clearTimeout">;
}

export class PanelController {
  private readonly store = new ViewStore<PanelView>({ open: false, layout: INITIAL_PANEL_LAYOUT });
  private readonly taps: TapBurst;
  private openMark = false;
  private busyMark = false;
  private mounted = false;
  // Set when the window loses the focus while the panel is still opening: the user has turned
  // to another window already, so the panel closes as soon as it has opened.
  private focusLostWhileOpening = false;
  private stopFocus: (() => void) | null = null;
  private stopLayout: (() => void) | null = null;
  // The window layout that the card's place was last worked out for.
  private laidOutFor: WindowLayout | null = null;

  constructor(private readonly options: PanelControllerOptions) {
    this.taps = new TapBurst(options.runtime);
  }

  get view(): PanelView {
    return this.store.current;
  }

  subscribe(listener: (view: PanelView) => void): () => void {
    return this.store.subscribe(listener);
  }

  mount(): void {
    this.mounted = true;
    // Work that completed while unmounted changed only the marks; the view catches up here.
    this.store.update({ open: this.openMark });
    if (this.openMark) this.watch();
  }

  unmount(): void {
    this.mounted = false;
    this.taps.cancel();
    this.unwatch();
  }

  /** Opens the panel when it is closed and closes it when it is open; ignored while busy. */
  readonly toggle = (): void => {
    if (this.busyMark) return;
    this.busyMark = true;
    if (this.openMark) void this.runClose();
    else void this.runOpen();
  };

  /** Closes the panel if it is open and nothing is under way; otherwise does nothing. */
  readonly close = (): void => {
    if (!this.openMark || this.busyMark) return;
    this.busyMark = true;
    void this.runClose();
  };

  /** A tap on the pet: toggles the panel unless the tap belongs to a burst of quick taps. */
  readonly tap = (): void => {
    if (this.taps.tap()) this.toggle();
  };

  private async runOpen(): Promise<void> {
    const { placement } = this.options;
    this.focusLostWhileOpening = false;
    this.watch();
    try {
      const side = panelSideFor(
        await placement.petScreenOrigin().catch(() => null),
        await placement.currentScreenRect().catch(() => null),
        currentMetrics().scale,
      );
      try {
        await placement.applyPanelState({ open: true, side });
      } catch {
        // The window may have grown before the step that failed; a window grown around a
        // closed panel would catch clicks meant for the windows beside the pet.
        await placement.applyPanelState(CLOSED).catch(() => undefined);
        this.finishClosed();
        return;
      }
      const origin = await placement.petScreenOrigin().catch(() => null);
      const monitor = await placement.currentScreenRect().catch(() => null);
      // Read after the queries: a scale change meanwhile has laid the window out anew.
      const layout = currentLayout();
      const top = cardTopFor(origin, monitor, layout);
      this.laidOutFor = layout;
      this.openMark = true;
      this.publish({ open: true, layout: { panelLeft: layout.panelLeft, panelTop: top, side } });
    } finally {
      this.busyMark = false;
    }
    if (this.focusLostWhileOpening) this.close();
  }

  private async runClose(): Promise<void> {
    try {
      await this.options.placement.applyPanelState(CLOSED);
    } catch {
      // Closed all the same: the next open or scale change lays the window out again.
    }
    this.finishClosed();
  }

  private finishClosed(): void {
    this.openMark = false;
    this.busyMark = false;
    this.unwatch();
    this.publish({ open: false });
  }

  private publish(patch: Partial<PanelView>): void {
    if (this.mounted) this.store.update(patch);
  }

  /** Listens to the window's focus and layout while the panel is open or opening. */
  private watch(): void {
    if (!this.mounted) return;
    this.stopFocus ??= this.options.host.listen("focus", (focused) => this.focusChanged(focused));
    this.stopLayout ??= subscribeToLayoutChanges((layout) => this.layoutChanged(layout));
  }

  private unwatch(): void {
    this.stopFocus?.();
    this.stopFocus = null;
    this.stopLayout?.();
    this.stopLayout = null;
  }

  private focusChanged(focused: unknown): void {
    // Only the two values the host sends mean anything.
    if (typeof focused !== "boolean") return;
    if (this.busyMark && !this.openMark) this.focusLostWhileOpening = !focused;
    else if (!focused) this.close();
  }

  /**
   * A scale change while the panel is open lays the window out again around a pet that stays in
   * place: the card follows the pet box sideways, keeps its height on the screen (the window's
   * top moves by as much as the pet's offset in it) and stays inside the window.
   */
  private layoutChanged(next: WindowLayout): void {
    const { layout } = this.store.current;
    // Closing lays the window out without the panel while the card is still drawn; it keeps
    // its place until it goes.
    if (!this.openMark || next.panelSide !== layout.side) return;
    const shift = this.laidOutFor ? next.petTop - this.laidOutFor.petTop : 0;
    this.laidOutFor = next;
    this.publish({
      layout: {
        side: layout.side,
        panelLeft: next.panelLeft,
        panelTop: clampCardTop(layout.panelTop + shift, next),
      },
    });
  }
}
