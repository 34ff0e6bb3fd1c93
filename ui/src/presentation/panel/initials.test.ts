import { describe, expect, it } from "vitest";
import { displayName, initialsOf } from "./initials";

describe("display name", () => {
  it.each([
    { petName: undefined, name: "Mipo" },
    { petName: null, name: "Mipo" },
    { petName: "", name: "Mipo" },
    { petName: " \t\n ", name: "Mipo" },
    { petName: "  Pebble  ", name: "Pebble" },
  ])("$petName gives $name", ({ petName, name }) => {
    expect(displayName(petName)).toBe(name);
  });
});

describe("initials", () => {
  it.each([
    { name: "Mipo", initials: "MI" },
    { name: "sir fluff", initials: "SF" },
    { name: "Q", initials: "Q" },
    { name: "   ", initials: "?" },
    { name: "  lady   of  the lake ", initials: "LO" },
    { name: "tab\tseparated", initials: "TS" },
    // A letter with a combining accent is one character: both code points are kept.
    { name: "e\u0301clair", initials: "E\u0301C" },
    { name: "e\u0301 zed", initials: "E\u0301Z" },
    // Characters outside the basic plane are never split into halves.
    { name: "\u{1D4DC}\u{1D4F2}", initials: "\u{1D4DC}\u{1D4F2}" },
    { name: "\u{1F431} cat", initials: "\u{1F431}C" },
    // An emoji with a skin tone, and a family joined with zero-width joiners, stay whole.
    { name: "\u{1F44B}\u{1F3FD}hi", initials: "\u{1F44B}\u{1F3FD}H" },
    {
      name: "\u{1F468}\u200D\u{1F469}\u200D\u{1F467} home",
      initials: "\u{1F468}\u200D\u{1F469}\u200D\u{1F467}H",
    },
  ])("$name gives $initials", ({ name, initials }) => {
    expect(initialsOf(name)).toBe(initials);
  });
});
