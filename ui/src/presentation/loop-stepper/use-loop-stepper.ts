import type { RefObject } from "preact";
import { useEffect } from "preact/hooks";
import { LoopStepper, type StepperClock } from "./loop-stepper";

/** Steps the endless loops drawn inside `scope` for as long as the component is mounted. */
export function useLoopStepper(scope: RefObject<Element>, clock: StepperClock): void {
  useEffect(() => {
    const element = scope.current;
    if (!element || typeof CSSAnimation === "undefined") return;
    const stepper = new LoopStepper(element, clock);
    return () => stepper.stop();
  }, [scope, clock]);
}
