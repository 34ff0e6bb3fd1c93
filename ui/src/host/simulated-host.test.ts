import { describe, expect, it, vi } from "vitest";
import { createHostApi } from "./host-api";
import type { Monitor } from "./host-types";
import { createSimulatedHost, type SimulatedHost } from "./simulated-host";

const left: Monitor = {
  name: "left",
  position: { x: -1280, y: 0 },
  size: { width: 1280, height: 1024 },
  scaleFactor: 1,
};
const main: Monitor = {
  name: "main",
  position: { x: 0, y: 0 },
  size: { width: 2880, height: 1800 },
  scaleFactor: 1.5,
};

describe("createSimulatedHost", () => {
  it("reports physical pixels and takes logical ones", async () => {
    const host = createSimulatedHost({ scaleFactor: 1.5, windowPosition: { x: 30, y: 60 } });
    const api = createHostApi(host);
    const moved = vi.fn();
    api.listen("moved", moved);

    expect(await api.window.outerSize()).toEqual({ width: 239, height: 339 });
    await api.window.setPosition(100.5, 10);
    await api.window.setSize(158.8, 226);

    expect(await api.window.outerPosition()).toEqual({ x: 151, y: 15 });
    expect(await api.window.innerSize()).toEqual({ width: 238, height: 339 });
    expect(moved.mock.calls).toEqual([[{ x: 151, y: 15 }]]);
    // Like the host, it reports only moves that change the position.
    await api.window.setPosition(100.5, 10);
    expect(moved).toHaveBeenCalledOnce();
  });

  it("takes the monitor under the window's centre before the one it overlaps most", async () => {
    // A short monitor beside a tall one: the centre lies on the short one, more of the window on
    // the tall one.
    const short = {
      name: "short",
      position: { x: 0, y: 0 },
      size: { width: 1000, height: 120 },
      scaleFactor: 1,
    };
    const tall = {
      name: "tall",
      position: { x: 1000, y: 0 },
      size: { width: 1000, height: 1080 },
      scaleFactor: 1,
    };
    const host = createSimulatedHost({ monitors: [tall, short], windowPosition: { x: 900, y: 0 } });
    const api = createHostApi(host);
    expect((await api.window.currentMonitor())?.name).toBe("short");
  });

  it("finds the monitor the window is mostly on, and the one under a point", async () => {
    const host = createSimulatedHost({ monitors: [main, left], windowPosition: { x: -50, y: 0 } });
    const api = createHostApi(host);
    expect((await api.window.currentMonitor())?.name).toBe("main");
    await api.window.setPosition(-200, 0);
    expect((await api.window.currentMonitor())?.name).toBe("left");
    await api.window.setPosition(5000, 0);
    expect(await api.window.currentMonitor()).toBeNull();
    expect((await api.window.primaryMonitor())?.name).toBe("main");
    expect((await api.window.monitorFromPoint(-1, 1023))?.name).toBe("left");
    expect(await api.window.monitorFromPoint(0, 1800)).toBeNull();
  });

  it("keeps settings documents by file name and hands out copies", async () => {
    const host = createSimulatedHost({ files: { "zindra-mipo.json": { petHue: 200 } } });
    const api = createHostApi(host);
    const rid = await api.store.load("zindra-mipo.json", { autoSave: true, defaults: {} });
    const position = { x: 1, y: 2 };

    expect(await api.store.get(rid, "petHue")).toBe(200);
    expect(await api.store.get(rid, "petForm")).toBeNull();
    await api.store.set(rid, "windowPosition", position);
    position.x = 99;
    await api.store.save(rid);

    expect(host.files.get("zindra-mipo.json")).toEqual({
      petHue: 200,
      windowPosition: { x: 1, y: 2 },
    });
    await expect(api.store.get(rid + 100, "petHue")).rejects.toThrow("unknown store");
  });

  it("answers the same store for the same file until the store is closed", async () => {
    const host = createSimulatedHost();
    const api = createHostApi(host);
    const options = { autoSave: true, defaults: {} };
    const first = await api.store.load("zindra-mipo.json", options);
    const other = await api.store.load("other.json", options);

    expect(await api.store.load("zindra-mipo.json", options)).toBe(first);
    expect(other).not.toBe(first);
    await api.resources.close(first);
    const reopened = await api.store.load("zindra-mipo.json", options);
    expect(reopened).not.toBe(first);
    expect(await api.store.load("zindra-mipo.json", options)).toBe(reopened);
  });

  it("answers null for absent keys, names on every object included", async () => {
    const host = createSimulatedHost({ files: { "zindra-mipo.json": { petHue: 0 } } });
    const api = createHostApi(host);
    const rid = await api.store.load("zindra-mipo.json", { autoSave: true, defaults: {} });

    expect(await api.store.get(rid, "petHue")).toBe(0);
    for (const key of ["petForm", "constructor", "toString", "__proto__"]) {
      expect(await api.store.get(rid, key)).toBeNull();
    }
    await api.store.set(rid, "__proto__", { petForm: "legs" });
    expect(await api.store.get(rid, "__proto__")).toEqual({ petForm: "legs" });
    expect(await api.store.get(rid, "petForm")).toBeNull();
  });

  it("refuses unknown operations and badly typed arguments, as the host does", async () => {
    const host = createSimulatedHost();
    await expect(host.invoke("window.set_shadow", {})).rejects.toThrow("not allowed");
    await expect(host.invoke("Quit_App", {})).rejects.toThrow("not allowed");
    await expect(host.invoke("window.set_position", { x: "1", y: 2 })).rejects.toThrow(
      "invalid argument x",
    );
    await expect(host.invoke("open_external_url", {})).rejects.toThrow("invalid argument url");
    expect(host.calls.map((call) => call.cmd)).toEqual([
      "window.set_shadow",
      "Quit_App",
      "window.set_position",
      "open_external_url",
    ]);
    expect(host.window.position).toEqual({ x: 100, y: 100 });
  });

  it("fails chosen operations until healed", async () => {
    const host = createSimulatedHost();
    host.fail("window.cursor_position", "no pointer");
    await expect(host.invoke("window.cursor_position", {})).rejects.toThrow("no pointer");
    host.heal("window.cursor_position");
    await expect(host.invoke("window.cursor_position", {})).resolves.toEqual({ x: 0, y: 0 });
  });

  it("holds the next request of a paused operation and answers it from the state at release", async () => {
    const host = createSimulatedHost({ windowPosition: { x: 10, y: 20 } });
    const api = createHostApi(host);
    const release = host.pause("window.outer_position");
    const held = api.window.outerPosition();
    let answered = false;
    void held.then(() => (answered = true));
    await api.window.setPosition(30, 40);
    expect(answered).toBe(false);

    release();
    expect(await held).toEqual({ x: 30, y: 40 });
    // Only the one request was held.
    expect(await api.window.outerPosition()).toEqual({ x: 30, y: 40 });
  });

  it("numbers stores and menus in one id space and closes either by its id", async () => {
    const host = createSimulatedHost();
    const api = createHostApi(host);
    const store = await api.store.load("zindra-mipo.json", { autoSave: true, defaults: {} });
    const menu = await api.menu.create([{ id: "quit", text: "Quit" }]);
    const other = await api.menu.create([{ id: "hide", text: "Hide Window" }]);
    expect(new Set([store, menu, other]).size).toBe(3);

    await api.resources.close(menu);
    await api.resources.close(store);

    await expect(api.menu.popup(menu)).rejects.toThrow("unknown menu");
    await expect(api.store.get(store, "petHue")).rejects.toThrow("unknown store");
    await api.menu.popup(other);
    expect(host.poppedMenus).toEqual([[{ id: "hide", text: "Hide Window" }]]);
    // A new resource never takes the number of a closed one.
    expect([store, menu]).not.toContain(await api.menu.create([]));
  });

  it.each([
    { name: "a closed id", rid: (closed: number) => closed, message: "no resource" },
    {
      name: "an id never handed out",
      rid: (closed: number) => closed + 100,
      message: "no resource",
    },
    { name: "an id that is not a number", rid: String, message: "invalid argument rid" },
  ])("refuses to close $name", async ({ rid, message }) => {
    const host = createSimulatedHost();
    const api = createHostApi(host);
    const menu = await api.menu.create([{ id: "quit", text: "Quit" }]);
    await api.resources.close(menu);
    await expect(host.invoke("resources.close", { rid: rid(menu) })).rejects.toThrow(message);
  });

  it.each([
    {
      log: "requests",
      add: (host: SimulatedHost, n: number) => host.invoke("window.scale_factor", { n }),
      read: (host: SimulatedHost) => host.calls.map((call) => call.args.n),
    },
    {
      log: "menus popped up",
      add: async (host: SimulatedHost, n: number) => {
        const api = createHostApi(host);
        await api.menu.popup(await api.menu.create([{ id: String(n), text: "Quit" }]));
      },
      read: (host: SimulatedHost) => host.poppedMenus.map((items) => Number(items[0]!.id)),
    },
  ])("keeps only the 500 most recent $log of a long run", async ({ add, read }) => {
    const host = createSimulatedHost();
    const count = 650;
    for (let n = 0; n < count; n++) await add(host, n);
    expect(read(host)).toEqual(Array.from({ length: 500 }, (_, i) => count - 500 + i));
  });

  it("tracks the window's flags, menus, focus and the program's own commands", async () => {
    const host = createSimulatedHost({ foregroundApp: { name: "Editor", iconDataUrl: "data:," } });
    const api = createHostApi(host);
    const changes = vi.fn();
    const focus = vi.fn();
    host.onWindowChange(changes);
    api.listen("focus", focus);

    await api.window.hide();
    await api.window.setIgnoreCursorEvents(true);
    await api.window.setAlwaysOnTop(false);
    await api.window.setFocus();
    host.setFocused(false);
    const menu = await api.menu.create([
      { id: "hide", text: "Hide Window" },
      { id: "quit", text: "Quit" },
    ]);
    await api.menu.popup(menu);
    await api.quitApp();

    expect(host.window).toMatchObject({
      visible: false,
      ignoreCursorEvents: true,
      alwaysOnTop: false,
      focused: false,
    });
    expect(changes).toHaveBeenCalledTimes(2);
    expect(focus.mock.calls).toEqual([[true], [false]]);
    expect(host.poppedMenus).toEqual([
      [
        { id: "hide", text: "Hide Window" },
        { id: "quit", text: "Quit" },
      ],
    ]);
    expect(await api.getForegroundApp()).toEqual({ name: "Editor", iconDataUrl: "data:," });
    expect(host.quitRequested).toBe(true);
  });
});
