import { describe, expect, it } from "vitest";
import { BrokenAnswerError, readLoadoutAnswer } from "./loadout-answer";

const loadout = { hue: 200, size: 1.2, form: "legs", updatedAt: 5 };

describe("reading a loadout answer", () => {
  it.each([
    { name: "not linked", body: { linked: false, loadout } },
    { name: "linked without a loadout", body: { linked: true } },
    { name: "linked with a null loadout", body: { linked: true, loadout: null } },
    { name: "linked with a loadout that is no object", body: { linked: true, loadout: 7 } },
  ])("shows $name as not linked", ({ body }) => {
    expect(readLoadoutAnswer(body, 0)).toMatchObject({
      linked: false,
      petName: null,
      loadout: null,
    });
  });

  it("keeps the answer's own linked for the first-open rule", () => {
    expect(readLoadoutAnswer({ linked: 1 }, 0).saysLinked).toBe(true);
    expect(readLoadoutAnswer({ linked: "" }, 0).saysLinked).toBe(false);
  });

  it.each([
    { petName: "  Bean ", shown: "Bean" },
    { petName: "   ", shown: "Mipo" },
    { petName: "", shown: "Mipo" },
    { petName: undefined, shown: "Mipo" },
    { petName: 42, shown: "Mipo" },
  ])("names the pet $shown for $petName", ({ petName, shown }) => {
    const answer = readLoadoutAnswer({ linked: "yes", loadout, petName }, 0);
    expect(answer.linked).toBe(true);
    expect(answer.petName).toBe(shown);
  });

  it.each([
    { name: "wings as blob", raw: { form: "wings" }, record: { form: "blob" } },
    { name: "a form id as it is", raw: { form: "arms" }, record: { form: "arms" } },
    { name: "hue -30 as 330", raw: { hue: -30 }, record: { hue: 330 } },
    { name: "hue given as text as 330", raw: { hue: "200" }, record: { hue: 330 } },
    { name: "size 2 unclamped, for the layout to clamp", raw: { size: 2 }, record: { size: 2 } },
    { name: "size given as text as 1.05", raw: { size: "1.2" }, record: { size: 1.05 } },
    { name: "size null as 1.05", raw: { size: null }, record: { size: 1.05 } },
  ])("applies $name", ({ raw, record }) => {
    const answer = readLoadoutAnswer({ linked: true, loadout: { ...loadout, ...raw } }, 0);
    expect(answer.loadout).toMatchObject(record);
  });

  it.each([
    { name: "marked unchanged", body: { linked: true, loadout, unchanged: true }, last: 0 },
    { name: "of the version applied last", body: { linked: true, loadout }, last: 5 },
    { name: "older than the last", body: { linked: true, loadout }, last: 9 },
    {
      name: "with a version given as text",
      body: { linked: true, loadout: { ...loadout, updatedAt: "6" } },
      last: 0,
    },
    {
      name: "with a version past the exact integers",
      body: { linked: true, loadout: { ...loadout, updatedAt: 2 ** 60 } },
      last: 0,
    },
    {
      name: "with a negative version",
      body: { linked: true, loadout: { ...loadout, updatedAt: -1 } },
      last: -5,
    },
  ])("applies nothing from an answer $name but shows it linked", ({ body, last }) => {
    expect(readLoadoutAnswer(body, last)).toMatchObject({
      linked: true,
      petName: "Mipo",
      loadout: null,
    });
  });

  it.each([null, 3, "linked", true])("refuses a body that is no object: %s", (body) => {
    expect(() => readLoadoutAnswer(body, 0)).toThrow(BrokenAnswerError);
  });
});
