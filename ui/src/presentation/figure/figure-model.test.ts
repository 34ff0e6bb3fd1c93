// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  NEUTRAL_FIGURE_INPUTS,
  REST_LEAN,
  REST_MOTION,
  type FigureInputs,
  type Lean,
  type Motion,
} from "./figure-inputs";
import { figureModel } from "./figure-model";

type Overrides = Partial<Omit<FigureInputs, "lean" | "motion">> & {
  lean?: Partial<Lean>;
  motion?: Partial<Motion>;
};

function inputs({ lean, motion, ...rest }: Overrides = {}): FigureInputs {
  return {
    ...NEUTRAL_FIGURE_INPUTS,
    ...rest,
    lean: { ...REST_LEAN, ...lean },
    motion: { ...REST_MOTION, ...motion },
  };
}

function classesOf(overrides: Overrides): string[] {
  return figureModel(inputs(overrides)).className.split(" ");
}

describe("figure model", () => {
  it("gives a neutral figure its three classes, rest variables and rest eyes", () => {
    const model = figureModel(NEUTRAL_FIGURE_INPUTS);
    expect(model.className).toBe("pet pet--idle pet--form-blob");
    expect(model.label).toBe("Zindra Mipo companion \u2014 IDLE");
    expect(model.paint).toEqual({ "--pet-hue": "330" });
    expect(model.variables).toEqual({
      "--gaze-x": "0px",
      "--gaze-y": "0px",
      "--eye-twist": "0",
      "--limb-twist": "0",
      "--dizzy-ms": "2000ms",
      "--annoy-t": "0",
      "--calm-ms": "700ms",
      "--angry-cool-ms": "600ms",
      "--drag-along": "1",
      "--drag-perp": "1",
      "--drag-angle": "0deg",
      "--gaze-apart": "0px",
      "--limb-swing": "0",
      "--limb-lift": "0",
    });
    expect(model.leftEye).toMatchObject({ top: "37px", left: "23px" });
    expect(model.rightEye).toMatchObject({ top: "37px", right: "23px" });
    expect(model.tip).toEqual({
      transform: "rotate(0deg)",
      transformOrigin: "50% 55%",
      transition: "transform 0.35s ease",
    });
  });

  it.each<[string, Overrides, string[]]>([
    ["LOOK_AROUND keeps its underscore", { state: "LOOK_AROUND" }, []],
    ["form and nearness", { form: "arms", near: true }, ["pet--near"]],
    ["arc sleep while sleeping", { state: "SLEEPING", sleepEyeStyle: "arc" }, ["pet--sleep-arc"]],
    ["arc sleep style while idle", { sleepEyeStyle: "arc" }, []],
    ["wake phase", { wakeEyePhase: "both" }, ["pet--wake-both"]],
    ["sleepy wake", { wakeReaction: "sleepy" }, ["pet--wake-sleepy"]],
    [
      "peek with an eye",
      { wakeReaction: "peek", wakePeekEye: "right" },
      ["pet--wake-peek", "pet--wake-peek-right"],
    ],
    ["peek without an eye", { wakeReaction: "peek" }, []],
    ["angry wake adds no class", { wakeReaction: "angry" }, []],
    ["shake", { dizzyPhase: "shake" }, ["pet--shake"]],
    ["bop", { bopping: true }, ["pet--bop"]],
    ["flinging", { motion: { flinging: true } }, ["pet--drag-stretch"]],
    ["annoyance", { annoyLevel: 2 }, ["pet--click-annoy"]],
    ["annoyed wake-up", { wakeReaction: "annoyed" }, ["pet--click-annoy"]],
    ["ANGRY mood with click anger", { state: "ANGRY", clickAngry: true }, []],
    [
      "dizzy hides annoyance and anger",
      { dizzyPhase: "dizzy", annoyLevel: 3, clickAngry: true },
      ["pet--dizzy"],
    ],
    [
      "click anger cooling",
      { clickAngry: true, coolingFromAngry: true },
      ["pet--click-annoy", "pet--angry", "pet--angry-cool"],
    ],
    ["click anger with annoyance", { clickAngry: true, annoyLevel: 4 }, ["pet--angry"]],
    [
      "calming from anger",
      { calming: true, calmingFrom: "angry" },
      ["pet--click-annoy", "pet--angry", "pet--calming"],
    ],
    ["calming eyes", { calming: true, calmingFrom: "eyes" }, ["pet--calming"]],
    [
      "cooling while dizzy",
      { dizzyPhase: "dizzy", coolingFromAngry: true },
      ["pet--dizzy", "pet--angry-cool"],
    ],
    [
      "tilt clockwise",
      { lean: { nearCenter: false, tipDeg: 0.2 }, motion: { tipDeg: 0.1 } },
      ["pet--outer-arm-left"],
    ],
    [
      "tilt counter-clockwise",
      { lean: { nearCenter: false, tipDeg: -3 } },
      ["pet--outer-arm-right"],
    ],
    ["tilt exactly 0.25", { lean: { nearCenter: false }, motion: { tipDeg: 0.25 } }, []],
    ["tilt exactly -0.25", { lean: { nearCenter: false }, motion: { tipDeg: -0.25 } }, []],
    ["tilt near the centre", { lean: { nearCenter: true, tipDeg: 3 } }, []],
  ])("classes: %s", (_, overrides, extra) => {
    const classes = classesOf(overrides);
    const state = (overrides.state ?? "IDLE").toLowerCase();
    const form = overrides.form ?? "blob";
    expect(classes).toEqual(["pet", `pet--${state}`, `pet--form-${form}`, ...extra]);
  });

  it("orders the classes as the style sheet expects", () => {
    expect(
      classesOf({
        state: "SLEEPING",
        form: "legs",
        near: true,
        sleepEyeStyle: "line",
        wakeEyePhase: "left",
        wakeReaction: "peek",
        wakePeekEye: "left",
        dizzyPhase: "shake",
        bopping: true,
        coolingFromAngry: true,
        calming: true,
        motion: { carrying: true, tipDeg: 1 },
        lean: { nearCenter: false },
      }),
    ).toEqual([
      "pet",
      "pet--sleeping",
      "pet--form-legs",
      "pet--near",
      "pet--sleep-line",
      "pet--wake-left",
      "pet--wake-peek",
      "pet--wake-peek-left",
      "pet--shake",
      "pet--bop",
      "pet--drag-stretch",
      "pet--angry-cool",
      "pet--calming",
      "pet--outer-arm-left",
    ]);
  });

  it.each<[string, Overrides, string, string]>([
    ["annoy level 5", { annoyLevel: 5 }, "1", "0px"],
    ["annoy level 2", { annoyLevel: 2 }, "0.4", "0px"],
    ["annoyed wake-up over level 5", { annoyLevel: 5, wakeReaction: "annoyed" }, "0.55", "0px"],
    ["annoyed wake-up at level 0", { wakeReaction: "annoyed" }, "0.55", "0px"],
    [
      "dizzy, annoyed and angry",
      { dizzyPhase: "dizzy", annoyLevel: 3, clickAngry: true },
      "0.6",
      "0px",
    ],
    ["carried", { motion: { carrying: true, gazeApartPx: 2.5 } }, "0", "2.5px"],
    [
      "ANGRY mood carried",
      { state: "ANGRY", clickAngry: true, motion: { gazeApartPx: 2.5 } },
      "0",
      "2.5px",
    ],
    [
      "ANGRY mood annoyed",
      { state: "ANGRY", annoyLevel: 1, motion: { gazeApartPx: 2.5 } },
      "0.2",
      "0px",
    ],
    ["click anger", { clickAngry: true, motion: { gazeApartPx: 2.5 } }, "0", "0px"],
  ])("--annoy-t and --gaze-apart: %s", (_, overrides, annoyT, gazeApart) => {
    const { variables } = figureModel(inputs(overrides));
    expect(variables["--annoy-t"]).toBe(annoyT);
    expect(variables["--gaze-apart"]).toBe(gazeApart);
  });

  it("turns the lean and the motion into variables and inline geometry", () => {
    const model = figureModel(
      inputs({
        hue: 120.5,
        gaze: { x: -4, y: 8 },
        lean: { shiftX: 10, shiftY: -4, roll: 2, tipDeg: 2 },
        motion: {
          tipDeg: 5,
          stretchAlong: 1.2,
          stretchPerp: 0.9,
          stretchAngleDeg: -30,
          limbSwingDeg: 12,
          limbLiftDeg: -6,
        },
      }),
    );
    expect(model.paint).toEqual({ "--pet-hue": "120.5" });
    expect(model.variables).toMatchObject({
      "--gaze-x": "-4px",
      "--gaze-y": "8px",
      "--eye-twist": "-2.7",
      "--limb-twist": "2.7",
      "--drag-along": "1.2",
      "--drag-perp": "0.9",
      "--drag-angle": "-30deg",
      "--limb-swing": "12",
      "--limb-lift": "-6",
    });
    expect(model.tip.transform).toBe("rotate(7deg)");
    expect(model.eyes.transform).toBe("translate(10px, -4px)");
    expect(model.blushes.transform).toBe("translate(11.5px, -4px) rotate(-2.7deg)");
    expect(model.appIconWrap.transform).toBe("translate(8.5px, -4px) rotate(-2.7deg)");
    expect(model.leftEye.top).toBe("35px");
    expect(model.rightEye.top).toBe("39px");
  });

  it.each<[string, Overrides, Record<string, string>, Record<string, string>]>([
    [
      "sleeping, eye level 2, roll 1.5",
      { state: "SLEEPING", eyeLevel: 2, lean: { roll: 1.5 } },
      { top: "42.5px", left: "21px" },
      { top: "45.5px", right: "21px" },
    ],
    ["stretching", { state: "STRETCH" }, { top: "42px" }, { top: "42px" }],
    ["eye level 5", { eyeLevel: 5 }, { top: "42px", left: "18px" }, { top: "42px", right: "18px" }],
  ])("eye positions: %s", (_, overrides, left, right) => {
    const model = figureModel(inputs(overrides));
    expect(model.leftEye).toMatchObject(left);
    expect(model.rightEye).toMatchObject(right);
  });

  it.each<[string, Overrides, string, string]>([
    ["at rest", {}, "120ms", "transform 0.35s ease"],
    ["calming", { calming: true, calmingFrom: "eyes" }, "700ms", "transform 0.35s ease"],
    ["carried", { motion: { carrying: true } }, "120ms", "transform 60ms linear"],
    ["flinging", { motion: { flinging: true } }, "120ms", "transform 60ms linear"],
  ])("transitions: %s", (_, overrides, eyeMs, tipTransition) => {
    const model = figureModel(inputs(overrides));
    const eyes = `top ${eyeMs} ease-out, left ${eyeMs} ease-out, right ${eyeMs} ease-out, transform ${eyeMs} ease-out`;
    expect(model.leftEye.transition).toBe(eyes);
    expect(model.rightEye.transition).toBe(eyes);
    expect(model.tip.transition).toBe(tipTransition);
  });

  // A change of an inherited custom property restyles the whole figure, and WebKit keeps memory
  // from every such restyle; so each root variable that changes while the pet runs must be
  // registered as not inherited. The variables are found by changing every input that moves.
  it("registers every root variable that changes while the pet runs as not inherited", async () => {
    const still = figureModel(NEUTRAL_FIGURE_INPUTS).variables;
    // A cross face holds the eyes together, so the annoyance moves in a figure of its own.
    const moving = [
      {
        gaze: { x: 3, y: -2 },
        lean: { tipDeg: 7 },
        motion: {
          stretchAlong: 1.1,
          stretchPerp: 0.9,
          stretchAngleDeg: 30,
          gazeApartPx: 1,
          limbSwingDeg: 4,
          limbLiftDeg: 2,
        },
      },
      { annoyLevel: 2 },
    ].map((overrides) => figureModel(inputs(overrides)).variables);
    const changing = Object.keys(still).filter((name) =>
      moving.some((variables) => variables[name] !== still[name]),
    );
    expect(changing).toHaveLength(11);
    // The test runner hands style sheets to modules as empty text, so the sheet is read from disk.
    const fs = (await import(/* @vite-ignore */ `node:${"fs"}`)) as {
      readFileSync(file: string, encoding: "utf8"): string;
    };
    const parameterSheet = fs.readFileSync(
      decodeURIComponent(new URL("./figure-parameters.css", import.meta.url).pathname),
      "utf8",
    );
    const notInherited = new Set(
      [...parameterSheet.matchAll(/@property (--[\w-]+) \{[^}]*inherits: false;/g)].map(
        (m) => m[1],
      ),
    );
    expect(changing.filter((name) => !notInherited.has(name))).toEqual([]);
  });
});
