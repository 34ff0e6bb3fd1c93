import type { Runtime } from "../host/runtime";

/** A uniform whole number between `min` and `max`, both included. */
export function randomInt(runtime: Runtime, min: number, max: number): number {
  return Math.floor(runtime.random() * (max - min + 1)) + min;
}
