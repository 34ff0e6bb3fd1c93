// The tray icon as a StatusNotifierItem on a private session bus, driven through a stand-in tray
// host the way a panel drives it: properties, the dbusmenu menu, clicks and activation.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { call, hasOwner, startBus, startTrayHost } from "./dbus.mjs";
import { geometry, openNormalWindow, stacking, startPet, until, windowOf } from "./x11.mjs";

const running = [];
after(() => running.forEach((c) => c.kill()));

const item = "org.kde.StatusNotifierItem";
const menu = "com.canonical.dbusmenu";

function property(bus, service, name) {
  return call(
    bus,
    service,
    "/StatusNotifierItem",
    "org.freedesktop.DBus.Properties.Get",
    item,
    name,
  );
}

// The menu's items as [id, label], top to bottom.
function menuItems(bus, service) {
  const layout = call(bus, service, "/MenuBar", `${menu}.GetLayout`, "0", "-1", "@as []");
  return [...layout.matchAll(/<\((\d+), \{'label': <'([^']*)'>/g)].map((m) => [Number(m[1]), m[2]]);
}

function click(bus, service, id) {
  call(bus, service, "/MenuBar", `${menu}.Event`, String(id), "clicked", "<0>", "0");
}

test("the tray icon shows, hides and ends the pet from its menu and shows it on activation", async () => {
  const bus = await startBus();
  running.push(bus.child);
  const host = startTrayHost(bus.address);
  running.push(host.child);
  await host.next("ready");
  const pet = await startPet({ DBUS_SESSION_BUS_ADDRESS: bus.address });
  running.push(pet.child);
  const { service } = await host.next("registered");

  assert.equal(property(bus.address, service, "Id"), "(<'zindra-mipo-tray'>,)");
  assert.equal(
    property(bus.address, service, "ToolTip"),
    "(<('', @a(iiay) [], 'Zindra Mipo', '')>,)",
  );
  assert.equal(property(bus.address, service, "Title"), "(<''>,)");
  assert.equal(property(bus.address, service, "ItemIsMenu"), "(<false>,)");
  assert.match(property(bus.address, service, "IconPixmap"), /^\(<\[\(16, 16, \[byte /);
  const items = menuItems(bus.address, service);
  assert.deepEqual(
    items.map(([, label]) => label),
    ["Show", "Hide", "Quit"],
  );
  const id = Object.fromEntries(items.map(([n, label]) => [label, n]));

  const place = geometry(pet.id);
  click(bus.address, service, id.Hide);
  await until(() => windowOf(pet.child.pid) === undefined, "the pet to hide");

  // Show brings it back where it was, above a window opened meanwhile.
  const other = await openNormalWindow("covering-app", `400x400+${place.x}+${place.y}`);
  running.push(other.child);
  click(bus.address, service, id.Show);
  await until(() => windowOf(pet.child.pid) === pet.id, "the pet to show");
  const shown = geometry(pet.id);
  assert.deepEqual([shown.x, shown.y], [place.x, place.y]);
  await until(
    () => stacking().indexOf(pet.id) > stacking().indexOf(other.id),
    "the pet above the other window",
  );

  // A left click on the icon is the item's activation.
  click(bus.address, service, id.Hide);
  await until(() => windowOf(pet.child.pid) === undefined, "the pet to hide");
  call(bus.address, service, "/StatusNotifierItem", `${item}.Activate`, "0", "0");
  await until(() => windowOf(pet.child.pid) === pet.id, "the pet to show on activation");

  click(bus.address, service, id.Quit);
  const { code, signal } = await pet.exited;
  assert.equal(signal, null);
  assert.equal(code, 0);
  assert.equal((await host.next("unregistered")).service, service);
  assert.equal(hasOwner(bus.address, service), false);
  other.child.kill();
});

test("the pet runs without a tray host, and its icon comes and goes with the host", async () => {
  const bus = await startBus();
  running.push(bus.child);
  const pet = await startPet({ DBUS_SESSION_BUS_ADDRESS: bus.address });
  running.push(pet.child);

  const host = startTrayHost(bus.address);
  await host.next("ready");
  const { service } = await host.next("registered");
  host.child.kill();
  await new Promise((resolve) => host.child.on("exit", resolve));

  // The host is gone; the pet lives on and registers with the next one.
  const again = startTrayHost(bus.address);
  running.push(again.child);
  assert.equal((await again.next("registered")).service, service);
  assert.equal(pet.child.exitCode, null);
  assert.equal(windowOf(pet.child.pid), pet.id);
  pet.child.kill();
});

test("the pet starts without any session bus", async () => {
  const pet = await startPet({ DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent/mipo-bus" });
  running.push(pet.child);
  assert.equal(pet.child.exitCode, null);
  pet.child.kill();
});
