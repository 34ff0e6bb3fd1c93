// The work the placement adds to the pet root: the start-up load of the saved size, place, hue and
// form; saving the position a while after the window has moved; and laying the window out again
// whenever the pet's scale changes.
import { useEffect, useRef } from "preact/hooks";
import type { PetForm } from "../../behaviour/pet-state";
import type { Cell, PetCells } from "../../behaviour/pet-root/pet-cells";
import type { HostApi } from "../../host/host-api";
import { loadForm, loadHue } from "../../settings/saved-look";
import type { SettingsStore } from "../../settings/settings-store";
import { TimerSlot, type Scheduler } from "../../shared/timer-slot";
import type { Placement } from "./placement";

/**
 * A carry or a throw moves the window on every frame; the position is saved once the window has
 * rested this long.
 */
export const POSITION_SAVE_DELAY_MS = 250;

export interface SavedLook {
  hue: number;
  form: PetForm;
}

export interface StartupLoadDeps {
  placement: Pick<Placement, "startupRestore" | "saveCurrentPosition">;
  settings: SettingsStore;
  host: Pick<HostApi, "listen">;
  runtime: Scheduler;
  /** The root's count of looks applied from elsewhere; see PetCells.lookChangesRef. */
  lookChangesRef: Cell<number>;
  /** Shows the saved look, unless a newer one has been applied since the load began. */
  onLookLoaded(look: SavedLook): void;
  /** Called after each position save that the window's moves led to. */
  onPositionSaved(): void;
}

/**
 * The root's last mount work. Moves are saved only once the start-up load has finished: until
 * then they are the start-up placement's own, which stores the position it chose itself. A failed
 * load still lets later moves be saved.
 */
export function useStartupLoad(deps: StartupLoadDeps): void {
  // The callbacks of the newest draw, so the mount work never has to start again.
  const latest = useRef(deps);
  latest.current = deps;

  useEffect(() => {
    const { placement, settings, host, runtime, lookChangesRef } = latest.current;
    let unmounted = false;
    let placementReady = false;
    const saveTimer = new TimerSlot(runtime);

    const stopMoved = host.listen("moved", () => {
      if (!placementReady) return;
      saveTimer.start(POSITION_SAVE_DELAY_MS, () => {
        placement.saveCurrentPosition().then(
          () => {
            if (!unmounted) latest.current.onPositionSaved();
          },
          () => {
            // Not reported; the next move tries again.
          },
        );
      });
    });

    // A look applied while the load waits for the store is newer than the stored one.
    const lookMark = lookChangesRef.current;
    const lookReplaced = () => lookChangesRef.current !== lookMark;
    void (async () => {
      try {
        await placement.startupRestore({ sizeReplaced: lookReplaced });
        const [hue, form] = await Promise.all([loadHue(settings), loadForm(settings)]);
        if (!unmounted && !lookReplaced()) latest.current.onLookLoaded({ hue, form });
      } catch {
        // The place could not be restored or stored; the pet keeps its default look until a
        // loadout arrives, and later moves are saved all the same.
      }
      if (!unmounted) placementReady = true;
    })();

    return () => {
      unmounted = true;
      saveTimer.cancel();
      stopMoved();
    };
  }, []);
}

/**
 * Lays the window out for the pet's scale at mount and after every draw with a new scale, so the
 * window grows or shrinks around a pet that keeps its place on the screen.
 */
export function useScaleRelayout(
  scale: number,
  placement: Pick<Placement, "applyPanelOpen">,
  cells: Pick<PetCells, "panelOpenRef" | "panelSideRef">,
): void {
  useEffect(() => {
    placement.applyPanelOpen(cells.panelOpenRef.current, cells.panelSideRef.current).catch(() => {
      // The window keeps its size until the next change; the pet shows no errors.
    });
  }, [scale, placement, cells]);
}
