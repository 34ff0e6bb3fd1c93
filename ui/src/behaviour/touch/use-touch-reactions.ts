import { useRef } from "preact/hooks";
import { browserRuntime, type Runtime } from "../../host/runtime";
import { useModuleView } from "../../shared/use-module-view";
import {
  browserFrames,
  TouchReactions,
  type FrameScheduler,
  type TouchView,
} from "./touch-reactions";

export interface UseTouchReactionsOptions {
  onRequestPokeSleep?: () => void;
  runtime?: Runtime;
  frames?: FrameScheduler;
}

export interface TouchReactionsHandle extends TouchView {
  handleAwakeClick: () => void;
  bop: () => void;
  handleWallBump: () => boolean;
  reset: () => void;
}

/** The touch reactions of one pet; the poke-sleep request always reaches the newest callback. */
export function useTouchReactions(options: UseTouchReactionsOptions = {}): TouchReactionsHandle {
  const latest = useRef(options);
  latest.current = options;
  const [reactions, view] = useModuleView(
    () =>
      new TouchReactions({
        runtime: options.runtime ?? browserRuntime,
        frames: options.frames ?? browserFrames,
        onRequestPokeSleep: () => latest.current.onRequestPokeSleep?.(),
      }),
  );
  return {
    ...view,
    handleAwakeClick: reactions.handleAwakeClick,
    bop: reactions.bop,
    handleWallBump: reactions.handleWallBump,
    reset: reactions.reset,
  };
}
