// @vitest-environment happy-dom
import { h, render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, expect, it } from "vitest";
import type { ForegroundApp } from "../../host/host-types";
import type { PetState } from "../pet-state";
import { TestRuntime } from "../../shared/test-runtime";
import { useForegroundApp } from "./use-foreground-app";

const editor: ForegroundApp = { name: "Editor", iconDataUrl: "data:image/png;base64,AAAA" };
const container = document.createElement("div");

afterEach(() => {
  act(() => render(null, container));
});

it("shows the icon drawn during sleep only once the pet wakes", async () => {
  const runtime = new TestRuntime();
  const host = { getForegroundApp: () => Promise.resolve(editor) };
  const shown: (ForegroundApp | null)[] = [];
  function Pet({ state }: { state: PetState }) {
    shown.push(useForegroundApp(state, { host, runtime }));
    return null;
  }
  // First draw after 2,000 ms, which shows the icon.
  runtime.queueDraws(0, 0.1);
  await act(async () => render(h(Pet, { state: "SLEEPING" }), container));
  await act(() => runtime.advance(2_000));
  expect(shown.at(-1)).toBeNull();
  act(() => render(h(Pet, { state: "IDLE" }), container));
  expect(shown.at(-1)).toBe(editor);
  act(() => render(h(Pet, { state: "SLEEPING" }), container));
  expect(shown.at(-1)).toBeNull();
  act(() => render(null, container));
  expect(runtime.pendingTimers).toBe(0);
});
