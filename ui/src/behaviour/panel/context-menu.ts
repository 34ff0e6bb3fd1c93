// The pet's context menu: a native pop-up menu with "Hide Window" and "Quit". The host acts on
// the chosen item itself (its menu handler knows the ids "hide" and "quit", as for the tray's
// menu), so the page only builds the menu, shows it and lets go of it.
import type { HostApi } from "../../host/host-api";
import type { MenuItem, ResourceId } from "../../host/host-types";

export const CONTEXT_MENU_ITEMS: readonly MenuItem[] = [
  { id: "hide", text: "Hide Window" },
  { id: "quit", text: "Quit" },
];

export type ContextMenuHost = Pick<HostApi, "menu" | "resources">;

export class ContextMenu {
  // Set while a menu is being built and shown: a second right click meanwhile would stack a
  // second menu on the first.
  private showing = false;

  constructor(private readonly host: ContextMenuHost) {}

  /** Builds a new menu and shows it at the pointer, unless one is on its way already. */
  popUp(): void {
    if (this.showing) return;
    this.showing = true;
    void this.show().finally(() => {
      this.showing = false;
    });
  }

  private async show(): Promise<void> {
    let rid: ResourceId;
    try {
      rid = await this.host.menu.create([...CONTEXT_MENU_ITEMS]);
    } catch {
      // Nothing is shown; the next right click tries again.
      return;
    }
    try {
      await this.host.menu.popup(rid);
    } catch {
      // A menu that cannot be shown is not reported.
    }
    // The host keeps a shown menu alive until it closes, so the page's handle can go at once;
    // otherwise every right click would leave a menu behind in the host.
    try {
      await this.host.resources.close(rid);
    } catch {
      // The host has let go of it already.
    }
  }
}
