import type { Runtime } from "../host/runtime";

/** Whether the pet's page is on screen, and word when that changes. */
export interface PageVisibility {
  hidden(): boolean;
  onChange(listener: () => void): () => void;
}

/** The page's own visibility: the view is hidden while its window is hidden. */
export const documentVisibility: PageVisibility = {
  hidden: () => document.hidden,
  onChange: (listener) => {
    document.addEventListener("visibilitychange", listener);
    return () => document.removeEventListener("visibilitychange", listener);
  },
};

/**
 * A runtime for polls that only matter while the pet is on screen. A timer that falls due while
 * the page is hidden waits, and runs once the page is shown again; a poll that starts its next
 * wait from its own callback therefore costs nothing while the pet is hidden. The clock and the
 * random draws are the runtime's own.
 */
export function onScreenRuntime(runtime: Runtime, visibility: PageVisibility): Runtime {
  const waiting = new Map<number, () => void>();
  let stopListening: (() => void) | null = null;

  const runWaiting = () => {
    if (visibility.hidden()) return;
    stopListening?.();
    stopListening = null;
    const batch = [...waiting.values()];
    waiting.clear();
    for (const callback of batch) callback();
  };

  return {
    now: () => runtime.now(),
    random: () => runtime.random(),
    hour: () => runtime.hour(),
    setTimeout(callback, ms) {
      const id = runtime.setTimeout(() => {
        if (!visibility.hidden()) {
          callback();
          return;
        }
        waiting.set(id, callback);
        stopListening ??= visibility.onChange(runWaiting);
      }, ms);
      return id;
    },
    clearTimeout(id) {
      runtime.clearTimeout(id);
      waiting.delete(id);
    },
  };
}
