// The pet's looks as the browser computes them: each row opens the gallery on one case, with
// motion held still at a moment (or reduced), and checks what that look must show. Expected
// style values are written as authored; the browser turns them into its computed form, so
// "#1a2a36" matches "rgb(26, 42, 54)" and "rotate(-14deg)" its matrix.
import assert from "node:assert/strict";
import { test } from "node:test";
import { galleryForThisFile, openGallery } from "./support.mjs";

const gallery = galleryForThisFile();

const gradient = (h) =>
  `linear-gradient(160deg, hsl(${h} 100% 82%) 0%, hsl(${h} 100% 77%) 45%, hsl(${h} 85% 64%) 100%)`;
const limbGradient = (h) => `linear-gradient(160deg, hsl(${h} 100% 84%), hsl(${h} 85% 68%))`;
const glow = (h) =>
  `radial-gradient(circle farthest-corner, hsl(${h} 100% 80% / 0.35), #6edcff00 70%)`;

// Pet-box coordinates at rest: the body spans x 4..114 and y 28..128.
const REST_GEOMETRY = {
  ".pet": { box: [0, 28, 128, 160], transform: "none" },
  ".pet__glow": { box: [15.36, 44, 97.28, 96] },
  ".pet__figure": { box: [4, 28, 110, 100], transform: "none" },
  ".pet__body": { box: [4, 28, 110, 100], "border-radius": "52% 52% 48% 48%" },
  ".pet__eye--left": { box: [27, 65, 18, 18] },
  ".pet__eye--right": { box: [73, 65, 18, 18] },
  ".pet__eye--left .pet__pupil": { box: [31.5, 69.5, 9, 9] },
  ".pet__eye--right .pet__pupil": { box: [77.5, 69.5, 9, 9] },
  ".pet__blush--left": { box: [22, 87, 15, 9] },
  ".pet__blush--right": { box: [81, 87, 15, 9] },
  ".pet__shadow": { box: [24, 154, 70, 12] },
};

const FIXED_COLOURS = {
  ".pet__eye": { "background-color": "#1a2a36" },
  ".pet__pupil": { "background-color": "#fff" },
  ".pet__blush": { "background-color": "#ff6c7680" },
  // The shadow's blurred ellipse is drawn by its pseudo-element, inside the breathing layer.
  ".pet__shadow::before": { "background-color": "#0f283c2e", filter: "blur(2px)" },
};

/** The figure's transform at a stop of its loop: offset, then rock. */
const loopAt = (offset, rock) => `translateY(${offset}px) rotate(${rock}deg)`;

const ROWS = [
  {
    name: "idle at rest: geometry, palette at hue 330, and which layers take the pointer",
    case: "idle",
    reducedMotion: true,
    expect: {
      ...REST_GEOMETRY,
      ...FIXED_COLOURS,
      ".pet__body": {
        ...REST_GEOMETRY[".pet__body"],
        "background-image": gradient(330),
        "box-shadow": "inset 0 -10px 18px #14506e38, inset 0 8px 14px #ffffff73",
      },
      ".pet__glow": { ...REST_GEOMETRY[".pet__glow"], "background-image": glow(330) },
      ".pet__figure": { ...REST_GEOMETRY[".pet__figure"], filter: "brightness(1)" },
    },
    hits: [
      { at: [59, 78], layer: "pet__body" },
      // The eyes lie over the body and let it take the pointer.
      { at: [36, 74], layer: "pet__body" },
      { at: [59, 160], layer: "pet__shadow" },
      // The glow below the body and the hidden letters above it take nothing.
      { at: [59, 140], layer: null },
      { at: [110, 26], layer: null },
    ],
  },
  {
    name: "idle motion: a 6 px bob without rocking, breathing shadow and pulsing glow",
    case: "idle",
    hold: 1400,
    expect: {
      ".pet__figure": {
        "animation-name": "body-loop",
        "animation-duration": "2.8s",
        "animation-timing-function": "ease-in-out",
        transform: loopAt(-6, 0),
      },
      ".pet__shadow": {
        "animation-name": "shadow-breathe",
        "animation-duration": "2.8s",
        transform: "scaleX(0.85)",
      },
      ".pet__glow": { "animation-name": "glow-pulse", "animation-duration": "3.2s" },
      // Overlays nobody sees do not loop.
      ".pet__hearts span": { "animation-name": "heart-float", "animation-play-state": "paused" },
      ".pet__zzz span": { "animation-play-state": "paused" },
    },
  },
  {
    name: "hue 120 recolours body, limbs and glow but no fixed colour",
    case: "form-marshmallow",
    hue: 120,
    reducedMotion: true,
    expect: {
      ...FIXED_COLOURS,
      ".pet__body": { "background-image": gradient(120) },
      ".pet__leg--left": { "background-image": limbGradient(120) },
      ".pet__arm--back.pet__arm--right": { "background-image": limbGradient(120) },
      ".pet__glow": { "background-image": glow(120) },
    },
  },
  {
    name: "marshmallow shows legs and back arms at their rest places",
    case: "form-marshmallow",
    reducedMotion: true,
    expect: {
      ".pet__legs": { opacity: "1", height: "100px" },
      ".pet__leg--left": {
        left: "18px",
        bottom: "-10px",
        width: "20px",
        height: "22px",
        transform: "rotate(-3deg)",
        "transform-origin": "10px 0px",
      },
      ".pet__leg--right": { right: "18px", bottom: "-10px", transform: "rotate(3deg)" },
      ".pet__arm--back.pet__arm--left": {
        opacity: "1",
        left: "2px",
        top: "54px",
        width: "22px",
        height: "28px",
        transform: "rotate(22deg)",
        "transform-origin": "11px 5.6px",
      },
      ".pet__arm--back.pet__arm--right": { opacity: "1", transform: "rotate(-22deg)" },
      ".pet__arm--front.pet__arm--left": { opacity: "0" },
    },
  },
  {
    name: "arms leaning clockwise bring the left arm in front after a second",
    case: "form-arms-outer-left",
    hold: 2000,
    expect: {
      ".pet__legs": { opacity: "0" },
      ".pet__arm--front.pet__arm--left": { opacity: "1", "transition-delay": "1s" },
      ".pet__arm--back.pet__arm--left": { opacity: "0", "transition-delay": "1s" },
      ".pet__arm--back.pet__arm--right": { opacity: "1", "transition-delay": "0.5s" },
      ".pet__arm--front.pet__arm--right": { opacity: "0" },
    },
  },
  {
    name: "legs leaning the same way show no arm",
    case: "form-legs-outer-left",
    hold: 2000,
    expect: {
      ".pet__legs": { opacity: "1" },
      ".pet__arm--front.pet__arm--left": { opacity: "0" },
      ".pet__arm--back.pet__arm--left": { opacity: "0" },
      ".pet__arm--back.pet__arm--right": { opacity: "0" },
    },
  },
  {
    name: "sleeping with arc eyes: low, dim, lower 7 px of a ring, letters that take the pointer",
    case: "form-marshmallow-asleep",
    hold: 0,
    expect: {
      ".pet__figure": { transform: loopAt(5, -2), filter: "brightness(0.92)" },
      ".pet": { "--bob": "2", "--sway": "2", "--zzz": "1" },
      ".pet__blush": { opacity: "0.45" },
      ".pet__eye--left": {
        width: "18px",
        height: "7px",
        overflow: "hidden",
        "background-color": "transparent",
        transform: "rotate(0deg)",
      },
      ".pet__eye--left::after": {
        width: "18px",
        height: "18px",
        bottom: "0px",
        "border-radius": "50%",
        "box-shadow": "inset 0 0 0 2.5px #1a2a36",
      },
      ".pet__pupil": { opacity: "0" },
      ".pet__zzz": { opacity: "1", "pointer-events": "auto" },
      ".pet__zzz span": { "animation-name": "zzz-drift", "animation-play-state": "running" },
      ".pet__arm--back.pet__arm--left": { top: "62px", transform: "rotate(12deg)" },
      ".pet__arm--back.pet__arm--right": { top: "62px", transform: "rotate(-12deg)" },
    },
    hits: [{ at: ".pet__zzz span", layer: "pet__zzz" }],
  },
  {
    name: "peeking from line sleep: a slit on the right with its pupil, a line on the left",
    case: "peek-line",
    hold: 0,
    expect: {
      ".pet__figure": { filter: "brightness(0.96)" },
      ".pet__eye--right": { width: "18px", height: "18px", transform: "scaleY(0.42)" },
      ".pet__eye--right .pet__pupil": { opacity: "1" },
      ".pet__eye--left": { width: "16px", height: "3px", "border-radius": "2px" },
      ".pet__eye--left .pet__pupil": { opacity: "0" },
    },
  },
  {
    name: "poked awake from line sleep, left eye first, at full brightness",
    case: "wake-left",
    hold: 0,
    expect: {
      ".pet__figure": { filter: "brightness(1)" },
      ".pet__eye--left": { width: "18px", height: "18px", transform: "rotate(0deg)" },
      ".pet__eye--left .pet__pupil": { opacity: "1" },
      ".pet__eye--right": { width: "16px", height: "3px" },
    },
  },
  {
    name: "stretch: taller body, raised root, lifted loop, half-closed eyes, faint pupils",
    case: "stretch",
    hold: 0,
    expect: {
      ".pet": { box: [0, 20, 128, 160] },
      ".pet__body": { height: "118px", "border-radius": "48% 48% 44% 44%" },
      ".pet__figure": { transform: loopAt(-10, -1) },
      ".pet__eye": { transform: "scaleY(0.516)" },
      ".pet__pupil": { opacity: "0.15" },
    },
  },
  {
    name: "annoyed in HAPPY with t 1: damped, dimmed, half the eye cut, dull blushes",
    case: "click-annoy-happy",
    hold: 0,
    expect: {
      ".pet": { "--bob": "2.5", "--sway": "-2.5", "--bright": "0.97" },
      ".pet__figure": { transform: loopAt(0, 2.5), filter: "brightness(0.97)" },
      ".pet__eye": { "clip-path": "inset(50% 0 0)", overflow: "hidden" },
      ".pet__blush": { opacity: "0.55", "background-color": "rgb(200 120 140 / 0.4)" },
    },
  },
  {
    name: "angry: brows, turned eyes, small low pupils, steam, warmer colour",
    case: "angry",
    hold: 0,
    expect: {
      ".pet__figure": {
        "animation-name": "body-loop",
        "animation-duration": "2.8s",
        filter: "brightness(1.08) saturate(1.15) hue-rotate(-8deg)",
      },
      ".pet__eye--left": { transform: "rotate(-14deg)", overflow: "visible" },
      ".pet__eye--right": { transform: "rotate(14deg)" },
      ".pet__eye--left::before": {
        opacity: "1",
        left: "1px",
        top: "-5px",
        width: "16px",
        height: "3px",
        transform: "rotate(22deg)",
        "transform-origin": "16px 1.5px",
        "background-color": "#1a2a36",
      },
      ".pet__eye--right::before": { transform: "rotate(-22deg)", "transform-origin": "0px 1.5px" },
      ".pet__pupil": {
        width: "8px",
        height: "8px",
        left: "5px",
        top: "5px",
        transform: "translate(0, 1px)",
      },
      ".pet__blush": { "background-color": "#ff46508c", opacity: "0.85" },
      ".pet__steam": { opacity: "1" },
      ".pet__steam span": { "animation-name": "steam-puff", "animation-play-state": "running" },
    },
  },
  {
    name: "cooling anger with t 0.6: the lid settles at 30%, pupils, colour and steam return",
    case: "angry-cool",
    hold: 1000,
    expect: {
      ".pet__figure": { filter: "brightness(0.982)" },
      ".pet__eye--left": {
        transform: "rotate(0deg)",
        "clip-path": "inset(30% 0 0)",
        "animation-name": "angry-cool-lid",
      },
      ".pet__pupil": { width: "9px", height: "9px", left: "4.5px", top: "4.5px" },
      ".pet__steam": { opacity: "0" },
      ".pet__blush": { opacity: "0.47", "background-color": "rgb(200 120 140 / 0.34)" },
    },
  },
  {
    name: "shy looks down and aside with larger blushes, rocking the other way",
    case: "shy",
    hold: 0,
    expect: {
      ".pet__pupil": { transform: "translate(3.5px, 1.5px)" },
      ".pet__blush--left": { width: "18px", height: "11px", "background-color": "#ff5a6e9e" },
      ".pet__figure": { transform: loopAt(0, 7) },
    },
  },
  {
    name: "curious eyes and pupils grow",
    case: "curious",
    hold: 0,
    expect: {
      ".pet__eye": { width: "20px", height: "20px" },
      ".pet__pupil": { width: "11px", height: "11px", left: "4px", top: "4px" },
      ".pet__figure": { transform: loopAt(-3, -2), filter: "brightness(1.03)" },
    },
  },
  {
    name: "near pupils grow",
    case: "near",
    hold: 0,
    expect: { ".pet__pupil": { width: "10px", height: "10px", left: "4px", top: "4px" } },
  },
  {
    name: "carried: a faster, flatter loop with the figure's own bob and no shadow",
    case: "carried",
    hold: 0,
    expect: {
      ".pet__figure": {
        "animation-name": "body-loop",
        "animation-duration": "1.6s",
        "--bob": "2",
        "--sway": "0",
      },
      ".pet": { "--bob": "6" },
      ".pet__shadow": { opacity: "0", "animation-name": "none" },
    },
  },
  {
    name: "bouncing while carried keeps its hop and its sparkles",
    case: "bounce-carried",
    hold: 0,
    expect: {
      ".pet__figure": { "animation-name": "bounce-hop", "animation-duration": "0.7s" },
      ".pet__shadow": { opacity: "0" },
      ".pet__sparkles": { opacity: "1" },
      ".pet__sparkles span": { "animation-play-state": "running" },
    },
  },
  {
    name: "dizzy: the root sways while the pupils whirl in opposite directions",
    case: "dizzy",
    expect: {
      ".pet": { "animation-name": "dizzy-sway", "animation-duration": "2s" },
      ".pet__eye--left .pet__pupil": {
        "animation-name": "pupil-whirl",
        "animation-direction": "normal",
      },
      ".pet__eye--right .pet__pupil": { "animation-direction": "reverse" },
    },
  },
  {
    name: "reduced motion stops the pet's own motion but keeps what follows the user",
    case: "angry",
    reducedMotion: true,
    expect: {
      ".pet": { "transition-property": "none" },
      ".pet__figure": { "animation-name": "none", transform: "none" },
      ".pet__glow": { "animation-name": "none" },
      ".pet__shadow": { "animation-name": "none" },
      ".pet__steam span": { "animation-name": "none" },
      ".pet__steam": { "transition-duration": "0.2s" },
      ".pet__eye": { "transition-property": "top, left, right" },
      ".pet__eye::before": { "transition-property": "opacity, top, height, transform" },
    },
  },
  {
    name: "reduced motion keeps the application icon's pop",
    case: "app-icon",
    hold: 1000,
    reducedMotion: true,
    expect: { ".pet__app-icon": { "animation-name": "app-icon-pop", opacity: "0.95" } },
  },
];

// Runs in the page: reads each expected property of the single card drawn, and what takes the
// pointer at each probe point.
function measure({ expect, hits }) {
  const pet = document.querySelector(".gallery__pet");
  const origin = pet.getBoundingClientRect();
  const scratch = document.body.appendChild(document.createElement("div"));
  const computed = (property, value) => {
    scratch.style.setProperty(property, value);
    const result = getComputedStyle(scratch).getPropertyValue(property);
    scratch.style.removeProperty(property);
    return result;
  };
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return [r.x - origin.x, r.y - origin.y, r.width, r.height].join(" ");
  };
  const seen = [];
  for (const [target, properties] of Object.entries(expect)) {
    const [selector, pseudo] = target.trim().split("::");
    const element = pet.querySelector(selector);
    const style = element && getComputedStyle(element, pseudo ? `::${pseudo}` : null);
    for (const [property, value] of Object.entries(properties)) {
      seen.push({
        what: `${target} ${property}`,
        actual: !element
          ? "(missing)"
          : property === "box"
            ? box(element)
            : style.getPropertyValue(property),
        expected: property === "box" ? value.join(" ") : computed(property, value),
      });
    }
  }
  const layers = (hits ?? []).map(({ at, layer }) => {
    const point =
      typeof at === "string"
        ? (({ x, y, width, height }) => [x + width / 2, y + height / 2])(
            pet.querySelector(at).getBoundingClientRect(),
          )
        : [origin.x + at[0], origin.y + at[1]];
    const hit = document.elementFromPoint(point[0], point[1]);
    const marked = hit?.closest("[data-pet-hit], [data-pet-pass]");
    return { what: `pointer at ${at}`, actual: marked?.classList[0] ?? null, expected: layer };
  });
  return { seen, layers };
}

const NUMBER = /-?(\d+\.?\d*|\.\d+)(e-?\d+)?/g;

// Computed values agree when they read the same apart from rounding in their numbers. An
// expectation the browser cannot read computes to nothing and never agrees.
function agree(actual, expected) {
  if (expected === "") return false;
  const numbers = (text) => (text.match(NUMBER) ?? []).map(Number);
  if (actual.replace(NUMBER, "#") !== expected.replace(NUMBER, "#")) return false;
  const wanted = numbers(expected);
  return numbers(actual).every((value, i) => Math.abs(value - wanted[i]) <= 0.02);
}

for (const row of ROWS) {
  test(row.name, async () => {
    const query = { cases: row.case, hue: row.hue ?? 330 };
    if (row.hold !== undefined) query.hold = row.hold;
    const page = await openGallery(gallery.browser, gallery.server.url, query, {
      reducedMotion: row.reducedMotion,
    });
    const { seen, layers } = await page.evaluate(measure, { expect: row.expect, hits: row.hits });
    await page.close();
    const wrong = seen.filter((s) => !agree(s.actual, s.expected));
    assert.deepEqual(wrong, [], `${row.case}: values that differ`);
    for (const hit of layers) assert.equal(hit.actual, hit.expected, hit.what);
  });
}

// The whole figure sways and tilts, so a clip inside it is nearly always turned. WebKit's
// compositor clips a turned layer with rounded corners in its drawing program, but one with
// square corners through a stencil pass, which on a machine without a GPU compiles one more
// program and keeps its memory from the first time that look meets a turn.
test("every clip inside the figure has rounded corners, in every look", async () => {
  const page = await openGallery(gallery.browser, gallery.server.url, { hold: 1000 });
  const { looks, square } = await page.evaluate(() => {
    const square = [];
    const cards = [...document.querySelectorAll(".gallery__card")];
    for (const card of cards) {
      for (const element of card.querySelectorAll(".pet__figure *")) {
        const style = getComputedStyle(element);
        if (style.overflowX === "visible" && style.overflowY === "visible") continue;
        const corners = [
          style.borderTopLeftRadius,
          style.borderTopRightRadius,
          style.borderBottomRightRadius,
          style.borderBottomLeftRadius,
        ];
        if (corners.every((radius) => parseFloat(radius) === 0)) {
          square.push(`${card.dataset.case}: ${element.className}`);
        }
      }
    }
    return { looks: cards.length, square };
  });
  await page.close();
  assert.ok(looks > 30, "the gallery shows its looks");
  assert.deepEqual(square, [], "clips with square corners");
});
