// The pet's tray menu driven over D-Bus, as a tray host would: its items read from the menu's
// layout and one clicked by its label.
import { call } from "../../tests/app/dbus.mjs";

export function trayMenu(bus, service) {
  const layout = call(
    bus,
    service,
    "/MenuBar",
    "com.canonical.dbusmenu.GetLayout",
    "0",
    "-1",
    "@as []",
  );
  return Object.fromEntries(
    [...layout.matchAll(/<\((\d+), \{'label': <'([^']*)'>/g)].map((m) => [m[2], m[1]]),
  );
}

export function trayClick(bus, service, label) {
  const id = trayMenu(bus, service)[label];
  if (id === undefined) throw new Error(`the tray menu has no item "${label}"`);
  call(bus, service, "/MenuBar", "com.canonical.dbusmenu.Event", id, "clicked", "<0>", "0");
}
