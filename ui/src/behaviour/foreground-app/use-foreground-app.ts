import type { ForegroundApp } from "../../host/host-types";
import { browserRuntime, type Runtime } from "../../host/runtime";
import type { PetState } from "../pet-state";
import { useModuleView } from "../../shared/use-module-view";
import {
  ForegroundAppReaction,
  shownForegroundApp,
  type ForegroundAppHost,
} from "./foreground-app-reaction";

export interface UseForegroundAppOptions {
  host: ForegroundAppHost;
  runtime?: Runtime;
}

/** The application icon the pet shows in `state`, or `null`. */
export function useForegroundApp(
  state: PetState,
  options: UseForegroundAppOptions,
): ForegroundApp | null {
  const [, view] = useModuleView(
    () =>
      new ForegroundAppReaction({
        runtime: options.runtime ?? browserRuntime,
        host: options.host,
      }),
  );
  return shownForegroundApp(view, state);
}
