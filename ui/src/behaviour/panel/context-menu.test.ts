import { describe, expect, it } from "vitest";
import { createHostApi } from "../../host/host-api";
import { createSimulatedHost } from "../../host/simulated-host";
import { ContextMenu } from "./context-menu";

async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setImmediate(resolve));
}

/** A context menu over the simulated host, counting the menus it makes and lets go of. */
function setUp() {
  const sim = createSimulatedHost();
  const api = createHostApi(sim);
  const held = new Set<number>();
  const made = { count: 0 };
  const host = {
    menu: {
      create: async (items: Parameters<typeof api.menu.create>[0]) => {
        const rid = await api.menu.create(items);
        held.add(rid);
        made.count++;
        return rid;
      },
      popup: api.menu.popup,
    },
    resources: {
      close: async (rid: number) => {
        await api.resources.close(rid);
        held.delete(rid);
      },
    },
  };
  return { sim, menu: new ContextMenu(host), held, made };
}

describe("context menu", () => {
  it("shows Hide Window then Quit, and lets go of the menu afterwards", async () => {
    const { sim, menu, held } = setUp();
    menu.popUp();
    await settle();
    expect(sim.poppedMenus).toEqual([
      [
        { id: "hide", text: "Hide Window" },
        { id: "quit", text: "Quit" },
      ],
    ]);
    expect(held.size).toBe(0);
  });

  it("leaves no menus behind after a thousand right clicks", async () => {
    const { menu, held, made } = setUp();
    for (let i = 0; i < 1000; i++) {
      menu.popUp();
      await settle();
    }
    expect(made.count).toBe(1000);
    expect(held.size).toBe(0);
  });

  it("makes no second menu while one is on its way", async () => {
    const { sim, menu } = setUp();
    const release = sim.pause("menu.popup");
    menu.popUp();
    await settle();
    menu.popUp();
    menu.popUp();
    release();
    await settle();
    expect(sim.calls.filter((call) => call.cmd === "menu.new")).toHaveLength(1);
    menu.popUp();
    await settle();
    expect(sim.poppedMenus).toHaveLength(2);
  });

  it.each([
    { name: "cannot be made", cmd: "menu.new", popped: 0 },
    { name: "cannot be shown", cmd: "menu.popup", popped: 0 },
    { name: "cannot be let go of", cmd: "resources.close", popped: 1 },
  ])("shows nothing and stays usable when the menu $name", async ({ cmd, popped }) => {
    const { sim, menu, held } = setUp();
    sim.fail(cmd);
    menu.popUp();
    await settle();
    expect(sim.poppedMenus).toHaveLength(popped);
    if (cmd === "menu.popup") expect(held.size).toBe(0);
    sim.heal(cmd);
    menu.popUp();
    await settle();
    expect(sim.poppedMenus).toHaveLength(popped + 1);
  });
});
