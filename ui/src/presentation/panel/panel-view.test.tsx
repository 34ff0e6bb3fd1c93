import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it, vi } from "vitest";
import { PanelView, type PanelViewProps } from "./panel-view";

const container = document.createElement("div");
document.body.append(container);

afterEach(() => {
  act(() => render(null, container));
});

function draw(props: Partial<PanelViewProps> = {}) {
  act(() =>
    render(<PanelView left={156} top={16} side="right" linked={false} {...props} />, container),
  );
  const shell = container.querySelector<HTMLElement>(".pet-panel-shell")!;
  const account = container.querySelector<HTMLButtonElement>(".pet-panel__account")!;
  const openMipo = container.querySelector<HTMLButtonElement>(".pet-panel__open-mipo")!;
  const title = container.querySelector(".pet-panel__title")!.textContent;
  return { shell, account, openMipo, title };
}

describe("PanelView", () => {
  it("is a labelled landmark at its place that the click-through counts as the pet's", () => {
    const { shell } = draw({ left: 8, top: 36, side: "left" });
    expect(shell.tagName).toBe("ASIDE");
    expect(shell.getAttribute("aria-label")).toBe("Mipo menu");
    expect(shell.hasAttribute("data-pet-hit")).toBe(true);
    expect(shell.className).toBe("pet-panel-shell pet-panel-shell--left");
    expect([shell.style.left, shell.style.top]).toEqual(["8px", "36px"]);
  });

  it("offers sign-in with the person icon while no account is linked", () => {
    const { account, title } = draw({ petName: "Pebble" });
    expect(title).toBe("Pebble");
    expect(account.className).toBe("pet-panel__account pet-panel__account--sign-in");
    expect(account.getAttribute("aria-label")).toBe("Sign in");
    expect(account.title).toBe("Sign in");
    const icon = account.querySelector("svg.pet-panel__sign-in-icon")!;
    expect(icon.getAttribute("aria-hidden")).toBe("true");
    expect(icon.getAttribute("viewBox")).toBe("0 0 24 24");
    expect(account.textContent).toBe("");
  });

  it.each([
    { petName: "  ", title: "Mipo", initials: "MI" },
    { petName: null, title: "Mipo", initials: "MI" },
    { petName: " sir fluff ", title: "sir fluff", initials: "SF" },
  ])("shows the avatar with $initials for a linked pet named '$petName'", (row) => {
    const { account, title } = draw({ linked: true, petName: row.petName });
    expect(title).toBe(row.title);
    expect(account.className).toBe("pet-panel__account pet-panel__account--avatar");
    expect(account.getAttribute("aria-label")).toBe("Open Mipo account");
    expect(account.title).toBe("Linked account");
    const avatar = account.querySelector(".pet-panel__avatar")!;
    expect(avatar.getAttribute("aria-hidden")).toBe("true");
    expect(avatar.textContent).toBe(row.initials);
  });

  it("has plain buttons that call their handlers", () => {
    const onOpenMipo = vi.fn();
    const onOpenAccount = vi.fn();
    const { account, openMipo } = draw({ onOpenMipo, onOpenAccount });
    expect([account.type, openMipo.type]).toEqual(["button", "button"]);
    expect(openMipo.textContent).toBe("Open Mipo");
    openMipo.click();
    expect([onOpenMipo.mock.calls.length, onOpenAccount.mock.calls.length]).toEqual([1, 0]);
    account.click();
    expect([onOpenMipo.mock.calls.length, onOpenAccount.mock.calls.length]).toEqual([1, 1]);
  });

  it("does nothing without handlers, and nothing escapes from failing ones", async () => {
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    try {
      draw().openMipo.click();
      const { account, openMipo } = draw({
        linked: true,
        onOpenMipo: () => Promise.reject(new Error("offline")),
        onOpenAccount: () => {
          throw new Error("broken");
        },
      });
      expect(() => openMipo.click()).not.toThrow();
      expect(() => account.click()).not.toThrow();
      await new Promise((resolve) => setImmediate(resolve));
      expect(unhandled).not.toHaveBeenCalled();
    } finally {
      process.off("unhandledRejection", unhandled);
    }
  });
});
