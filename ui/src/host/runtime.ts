// The clock, timers and random source that every pet module uses. Modules take a Runtime
// instead of touching the globals, so that tests drive time and chance themselves.
export interface Runtime {
  /** Milliseconds of a monotonic clock that starts when the document loads. */
  now(): number;
  setTimeout(callback: () => void, ms: number): number;
  clearTimeout(id: number): void;
  /** Uniform draw in [0, 1). */
  random(): number;
  /** The local wall-clock hour, 0..23. */
  hour(): number;
}

export const browserRuntime: Runtime = {
  now: () => performance.now(),
  setTimeout: (callback, ms) => window.setTimeout(callback, ms),
  clearTimeout: (id) => window.clearTimeout(id),
  random: () => Math.random(),
  hour: () => new Date().getHours(),
};
