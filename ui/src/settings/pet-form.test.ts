import { describe, expect, it } from "vitest";
import { PET_FORMS } from "../behaviour/pet-state";
import { isPetForm, readForm } from "./pet-form";

describe("body forms", () => {
  it("lists the four forms in their order with their labels", () => {
    expect(PET_FORMS.map(({ id, label }) => [id, label])).toEqual([
      ["blob", "Blob"],
      ["marshmallow", "Marshmallow"],
      ["arms", "Fins"],
      ["legs", "Dangle"],
    ]);
  });

  it.each([
    { value: "blob", valid: true, read: "blob" },
    { value: "marshmallow", valid: true, read: "marshmallow" },
    { value: "arms", valid: true, read: "arms" },
    { value: "legs", valid: true, read: "legs" },
    { value: "Blob", valid: false, read: "blob" },
    { value: "LEGS", valid: false, read: "blob" },
    { value: "legs ", valid: false, read: "blob" },
    // Labels are shown, never stored.
    { value: "Fins", valid: false, read: "blob" },
    { value: "wings", valid: false, read: "blob" },
    { value: "", valid: false, read: "blob" },
    { value: null, valid: false, read: "blob" },
    { value: 1, valid: false, read: "blob" },
    { value: ["legs"], valid: false, read: "blob" },
    { value: { id: "legs" }, valid: false, read: "blob" },
  ])("$value is valid: $valid, reads as $read", ({ value, valid, read }) => {
    expect(isPetForm(value)).toBe(valid);
    expect(readForm(value)).toBe(read);
  });
});
