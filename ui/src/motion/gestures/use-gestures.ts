import { useRef } from "preact/hooks";
import { browserRuntime, type Runtime } from "../../host/runtime";
import type { FrameScheduler } from "../../behaviour/touch/touch-reactions";
import type { Motion } from "../../presentation/figure/figure-inputs";
import { useModuleView } from "../../shared/use-module-view";
import {
  GestureController,
  type GestureCallbacks,
  type GestureControllerOptions,
  type GesturePointerEvent,
} from "./gesture-controller";

/** About one display frame. */
const TIMED_FRAME_MS = 16;

/**
 * Frames from a timer at about the display's rate, for the carry and flight loops. WebKitGTK keeps
 * memory from every frame callback of a page that asks for them without pause while the pointer is
 * held: a few megabytes for each minute of carrying. The same steps on a timer leave about a third
 * of that, and they measure their own time, so the motion is the same.
 */
export const timedFrames: FrameScheduler = {
  requestFrame: (callback) => window.setTimeout(() => callback(), TIMED_FRAME_MS),
  cancelFrame: (id) => window.clearTimeout(id),
};

export interface UseGesturesOptions extends GestureCallbacks {
  host: GestureControllerOptions["host"];
  placement: GestureControllerOptions["placement"];
  runtime?: Runtime;
  frames?: FrameScheduler;
  scale?: () => number;
}

export interface GesturesHandle {
  onPointerDown: (event: GesturePointerEvent) => void;
  onPointerMove: (event: GesturePointerEvent) => void;
  onPointerUp: (event: GesturePointerEvent) => void;
  onPointerCancel: (event: GesturePointerEvent) => void;
  capturingRef: GestureController["capturingRef"];
  carryingRef: GestureController["carryingRef"];
  physicsActiveRef: GestureController["physicsActiveRef"];
  motion: Motion;
}

/**
 * The gesture and physics controller of one pet. It is created once; the callbacks are read
 * from the newest options at each call, so handing new ones on a redraw restarts nothing.
 */
export function useGestures(options: UseGesturesOptions): GesturesHandle {
  const latest = useRef(options);
  latest.current = options;
  const [controller, view] = useModuleView(
    () =>
      new GestureController({
        runtime: options.runtime ?? browserRuntime,
        frames: options.frames ?? timedFrames,
        host: options.host,
        placement: options.placement,
        scale: options.scale,
        onTap: () => latest.current.onTap?.(),
        onLongPet: () => latest.current.onLongPet?.(),
        onWallBump: () => latest.current.onWallBump?.() === true,
        onCarryEnd: () => latest.current.onCarryEnd?.(),
      }),
  );
  return {
    onPointerDown: controller.onPointerDown,
    onPointerMove: controller.onPointerMove,
    onPointerUp: controller.onPointerUp,
    onPointerCancel: controller.onPointerCancel,
    capturingRef: controller.capturingRef,
    carryingRef: controller.carryingRef,
    physicsActiveRef: controller.physicsActiveRef,
    motion: view.motion,
  };
}
