// The tray icon as a StatusNotifierItem on a private session bus, driven through a stand-in tray
// host the way a panel drives it: properties, the dbusmenu menu, clicks and activation.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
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

// The menu's items as {id, label, checked}, top to bottom; checked is undefined for items
// without a check mark. Reading the layout is what a tray host does when the menu opens.
function menuState(bus, service) {
  const layout = call(bus, service, "/MenuBar", `${menu}.GetLayout`, "0", "-1", "@as []");
  return [...layout.matchAll(/<\((\d+), \{'label': <'([^']*)'>([^}]*)\}/g)].map((m) => {
    const toggle = /'toggle-state': <(\d+)>/.exec(m[3]);
    return { id: Number(m[1]), label: m[2], checked: toggle ? toggle[1] === "1" : undefined };
  });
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
  const items = menuState(bus.address, service);
  assert.deepEqual(
    items.map(({ label }) => label),
    ["Show", "Hide", "Start at login", "Quit"],
  );
  const id = Object.fromEntries(items.map((i) => [i.label, i.id]));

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

test("the tray menu's Start at login item writes and removes the login entry", async () => {
  const config = mkdtempSync(path.join(tmpdir(), "mipo-config-"));
  after(() => rmSync(config, { recursive: true, force: true }));
  const entry = path.join(config, "autostart", "roz.ududivedad.uru.desktop");
  const bus = await startBus();
  running.push(bus.child);
  const host = startTrayHost(bus.address);
  running.push(host.child);
  await host.next("ready");
  const pet = await startPet({ DBUS_SESSION_BUS_ADDRESS: bus.address, XDG_CONFIG_HOME: config });
  running.push(pet.child);
  const { service } = await host.next("registered");
  const state = () => menuState(bus.address, service);
  const checked = () => state().find((i) => i.label === "Start at login").checked;

  assert.deepEqual(
    state().map(({ label, checked }) => [label, checked]),
    [
      ["Show", undefined],
      ["Hide", undefined],
      ["Start at login", false],
      ["Quit", undefined],
    ],
  );
  const id = state().find((i) => i.label === "Start at login").id;

  // The item acts right after the answer to the click, before the pet serves the next call, so
  // each read of the menu below sees the click's outcome.
  click(bus.address, service, id);
  assert.equal(checked(), true);
  assert.equal(existsSync(entry), true);
  const text = readFileSync(entry, "utf8");
  assert.match(text, /^\[Desktop Entry\]$/m);
  assert.match(text, /^X-Zindra-Mipo-Autostart=true$/m);
  assert.match(text, /^Exec="\/[^"]+"$/m);

  click(bus.address, service, id);
  assert.equal(checked(), false);
  assert.equal(existsSync(entry), false);

  // The mark shows what is on disk when the menu opens, whoever changed it.
  mkdirSync(path.dirname(entry), { recursive: true });
  writeFileSync(entry, text);
  assert.equal(checked(), true);
  rmSync(entry);
  assert.equal(checked(), false);

  // Another program's entry under the same name is left as it is, and the mark stays off.
  const foreign = "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n";
  writeFileSync(entry, foreign);
  click(bus.address, service, id);
  assert.equal(checked(), false);
  assert.equal(readFileSync(entry, "utf8"), foreign);
  assert.equal(pet.child.exitCode, null);
  pet.child.kill();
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
