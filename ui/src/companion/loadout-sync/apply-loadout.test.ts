import { afterEach, expect, it } from "vitest";
import {
  currentMetrics,
  requestedSize,
  resetLayoutModelForTests,
  type ScaleMetrics,
} from "../../behaviour/layout/layout";
import type { PetForm } from "../../behaviour/pet-state";
import { applyLoadout } from "./apply-loadout";

afterEach(() => resetLayoutModelForTests());

it.each([
  { size: 2, scale: 1.35 },
  { size: 0.5, scale: 0.85 },
  { size: 1.2, scale: 1.2 },
])("shows a loadout of size $size at scale $scale with its hue and form", ({ size, scale }) => {
  const shown: { hue?: number; form?: PetForm; metrics?: ScaleMetrics } = {};
  const lookChangesRef = { current: 3 };
  applyLoadout(
    { hue: 160, size, form: "arms", updatedAt: 9 },
    {
      lookChangesRef,
      setHue: (hue) => (shown.hue = hue),
      setForm: (form) => (shown.form = form),
      setMetrics: (metrics) => (shown.metrics = metrics),
    },
  );
  expect(lookChangesRef.current).toBe(4);
  expect(shown).toEqual({ hue: 160, form: "arms", metrics: { scale } });
  expect(currentMetrics().scale).toBe(scale);
  expect(requestedSize()).toBe(scale);
});
