// The scripted user's hand on the pet: where its face is on the screen, presses dragged across it,
// and which way a drag has room to go.
import { setTimeout as sleep } from "node:timers/promises";
import { geometry, x } from "../../tests/app/x11.mjs";

// Where the pet's face is in its window at the default scale: the pet box is scaled by 1.05
// about the face at (59, 78) and starts at the window's 8 px padding.
const FACE = { x: 8 + 59 * 1.05, y: 8 + 78 * 1.05 };
// The click-through polls the pointer every 50 ms; a pointer that rests this long has been seen.
const SETTLE_MS = 400;

/** The face of the pet in window `id`, as xdotool's coordinates. */
export function face(id) {
  const box = geometry(id);
  return [String(Math.round(box.x + FACE.x)), String(Math.round(box.y + FACE.y))];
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
