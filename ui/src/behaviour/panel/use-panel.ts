import { useEffect, useRef, useState } from "preact/hooks";
import { browserRuntime, type Runtime } from "../../host/runtime";
import { useModuleView } from "../../shared/use-module-view";
import type { Cell } from "../pet-root/pet-cells";
import { ContextMenu, type ContextMenuHost } from "./context-menu";
import { PanelController, type PanelControllerOptions, type PanelLayout } from "./panel-controller";

export interface UsePanelOptions {
  placement: PanelControllerOptions["placement"];
  host: PanelControllerOptions["host"];
  runtime?: Runtime;
  /** Where the Escape key is heard while the panel is open; the page's window by default. */
  keys?: Pick<EventTarget, "addEventListener" | "removeEventListener">;
}

export interface PanelHandle {
  open: boolean;
  layout: PanelLayout;
  toggle: () => void;
  close: () => void;
  /** The panel's part of the tap handler: toggles unless the tap is part of a burst. */
  tap: () => void;
}

/** The panel controller of one pet; Escape closes the panel while it is open. */
export function usePanel(options: UsePanelOptions): PanelHandle {
  const [controller, view] = useModuleView(
    () =>
      new PanelController({
        placement: options.placement,
        host: options.host,
        runtime: options.runtime ?? browserRuntime,
      }),
  );
  const keys = options.keys ?? window;
  useEffect(() => {
    if (!view.open) return;
    const onKeyDown = (event: Event) => {
      if ((event as KeyboardEvent).key === "Escape") controller.close();
    };
    keys.addEventListener("keydown", onKeyDown);
    return () => keys.removeEventListener("keydown", onKeyDown);
  }, [view.open, controller, keys]);
  return {
    open: view.open,
    layout: view.layout,
    toggle: controller.toggle,
    close: controller.close,
    tap: controller.tap,
  };
}

/** Closes the panel when a carry begins: a pet being carried away leaves its card behind. */
export function useCloseOnCarry(carrying: boolean, close: () => void): void {
  useEffect(() => {
    if (carrying) close();
  }, [carrying, close]);
}

/**
 * The handler of the pet body's context-menu event: the document's own menu never shows, and
 * the pet's native menu pops up unless the pet is being carried. The same handler on every
 * draw, so the body never rebinds it.
 */
export function useContextMenu(
  host: ContextMenuHost,
  carryingRef: Cell<boolean>,
): (event: MouseEvent) => void {
  const [menu] = useState(() => new ContextMenu(host));
  const carrying = useRef(carryingRef);
  carrying.current = carryingRef;
  const [handler] = useState(() => (event: MouseEvent) => {
    event.preventDefault();
    if (!carrying.current.current) menu.popUp();
  });
  return handler;
}
