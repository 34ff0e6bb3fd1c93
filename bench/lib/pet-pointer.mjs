// The scripted user's hand on the pet: where its face is on the screen, presses dragged across it,
// and which way a drag has room to go.
import { setTimeout as sleep } from "node:timers/promises";
import { execFileSync } from "node:child_process";
import { geometry, x } from "../../tests/app/x11.mjs";

// Where the pet's face is in its window at the default scale: the pet box is scaled by 1.05
// about the face at (59, 78) and starts at the window's 8 px padding.
const FACE = { x: 8 + 59 * 1.05, y: 8 + 78 * 1.05 };
// The click-through polls the pointer every 50 ms; a pointer that rests this long has been seen.
const SETTLE_MS = 400;

// While the panel is open the window is wider by the panel's card (168 px) and the gap beside it
// (12 px), on whichever side of the pet has room, and the pet stays where it was. A window this
// wide at any pet scale has the panel open.
const CARD_AND_GAP = 180;
const OPEN_WIDTH = 300;
// The card is the only pure white in the window: a column of pixels this far inside the window's
// left edge crosses the card when the card is on the left, and never the pet.
const CARD_PROBE_X = 20;

/** Whether the pet's window, of geometry `box`, has its panel open. */
export const panelOpen = (box) => box.width >= OPEN_WIDTH;

function cardOnTheLeft(box) {
  if (!panelOpen(box)) return false;
  const column = execFileSync(
    "/usr/bin/import",
    [
      "-window",
      "root",
      "-crop",
      `1x${box.height}+${box.x + CARD_PROBE_X}+${box.y}`,
      "-depth",
      "8",
      "txt:-",
    ],
    { encoding: "utf8" },
  );
  return column.includes("#FFFFFF");
}

/** The face of the pet in window `id`, as xdotool's coordinates, wherever its panel's card is. */
export function face(id) {
  const box = geometry(id);
  const left = box.x + (cardOnTheLeft(box) ? CARD_AND_GAP : 0);
  return [String(Math.round(left + FACE.x)), String(Math.round(box.y + FACE.y))];
}

export async function pointAtFace(id) {
  x("xdotool", "mousemove", ...face(id));
  await sleep(SETTLE_MS);
}

// Presses on the face, moves by `step` every `stepMs` for `steps` steps, waits `holdMs` and
// releases, in one xdotool run so the steps keep their pace.
export async function drag(id, { steps, step, stepMs, holdMs }) {
  await pointAtFace(id);
  const moves = [];
  for (let i = 0; i < steps; i++)
    moves.push(
      "mousemove_relative",
      "--",
      String(step.x),
      String(step.y),
      "sleep",
      String(stepMs / 1000),
    );
  x(
    "xdotool",
    "mousedown",
    "1",
    "sleep",
    "0.1",
    ...moves,
    "sleep",
    String(holdMs / 1000),
    "mouseup",
    "1",
  );
}

// Drags never aim off the screen: each goes towards the side with more room.
export function towardsRoom(id, length) {
  const box = geometry(id);
  const screen = x("xdpyinfo").match(/dimensions:\s+(\d+)x(\d+)/);
  const sx = box.x + box.width / 2 < Number(screen[1]) / 2 ? 1 : -1;
  const sy = box.y + box.height / 2 < Number(screen[2]) / 2 ? 1 : -1;
  return { x: sx * length, y: sy * Math.round(length / 2) };
}
