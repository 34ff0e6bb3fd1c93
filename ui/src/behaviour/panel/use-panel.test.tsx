import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import { createHostApi } from "../../host/host-api";
import { createSimulatedHost } from "../../host/simulated-host";
import { createPlacement } from "../../motion/placement/placement";
import { createSettingsStore } from "../../settings/settings-store";
import { TestRuntime } from "../../shared/test-runtime";
import { resetLayoutModelForTests } from "../layout/layout";
import { useCloseOnCarry, useContextMenu, usePanel, type PanelHandle } from "./use-panel";

const container = document.createElement("div");
document.body.append(container);

afterEach(() => {
  act(() => render(null, container));
  resetLayoutModelForTests();
});

async function settle(): Promise<void> {
  for (let i = 0; i < 20; i++) {
    await act(() => new Promise<void>((resolve) => setImmediate(resolve)));
  }
}

function setUp() {
  const sim = createSimulatedHost();
  const api = createHostApi(sim);
  const placement = createPlacement(api, createSettingsStore(api));
  const runtime = new TestRuntime();
  const carryingRef = { current: false };
  const seen: { panel?: PanelHandle; onContextMenu?: (event: MouseEvent) => void } = {};
  function Probe({ carrying }: { carrying: boolean }) {
    const panel = usePanel({ placement, host: api, runtime });
    useCloseOnCarry(carrying, panel.close);
    seen.panel = panel;
    seen.onContextMenu = useContextMenu(api, carryingRef);
    return null;
  }
  const draw = (carrying = false) => act(() => render(<Probe carrying={carrying} />, container));
  draw();
  return { sim, seen, draw, carryingRef };
}

const escape = () =>
  act(() => {
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
  });

describe("usePanel", () => {
  it("closes on Escape while open, and on no other key", async () => {
    const { seen } = setUp();
    escape();
    await settle();
    expect(seen.panel!.open).toBe(false);

    act(() => seen.panel!.toggle());
    await settle();
    expect(seen.panel!.open).toBe(true);
    act(() => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter" }));
    });
    await settle();
    expect(seen.panel!.open).toBe(true);
    escape();
    await settle();
    expect(seen.panel!.open).toBe(false);
  });

  it("closes when a carry begins", async () => {
    const { seen, draw } = setUp();
    act(() => seen.panel!.toggle());
    await settle();
    draw(true);
    await settle();
    expect(seen.panel!.open).toBe(false);
  });
});

describe("useContextMenu", () => {
  it.each([
    { name: "pops the menu up on the pet", carrying: false, menus: 1 },
    { name: "does nothing during a carry", carrying: true, menus: 0 },
  ])("suppresses the document's menu and $name", async ({ carrying, menus }) => {
    const { sim, seen, carryingRef } = setUp();
    carryingRef.current = carrying;
    const event = new MouseEvent("contextmenu", { cancelable: true });
    seen.onContextMenu!(event);
    await settle();
    expect(event.defaultPrevented).toBe(true);
    expect(sim.poppedMenus).toHaveLength(menus);
  });

  it("hands out the same handler on every draw", () => {
    const { seen, draw } = setUp();
    const first = seen.onContextMenu;
    draw();
    expect(seen.onContextMenu).toBe(first);
  });
});
