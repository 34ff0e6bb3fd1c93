// The single top-level view of the pet window. It owns the view values every module draws from,
// the cells in which the modules meet, and the order in which the modules are created: each
// module's mount work (first polls, timers and subscriptions) runs in that order.
import { useEffect, useRef, useState } from "preact/hooks";
import type { PetForm } from "../pet-state";
import { NEUTRAL_FIGURE_INPUTS, type FigureInputs } from "../../presentation/figure/figure-inputs";
import { PetFigure } from "../../presentation/figure/pet-figure";
import {
  currentLayout,
  currentMetrics,
  subscribeToLayoutChanges,
  subscribeToMetricsChanges,
  type ScaleMetrics,
  type WindowLayout,
} from "../layout/layout";
import { createPetCells } from "./pet-cells";
import { PetRootView } from "./pet-root-view";

export const DEFAULT_HUE = 330;
export const DEFAULT_FORM: PetForm = "blob";

// The same handler on every draw, so the figure's body never rebinds it.
function onContextMenu(event: MouseEvent) {
  event.preventDefault();
  // The panel controller's context menu pops up here.
}

export function PetRoot() {
  const [metrics, setMetrics] = useState<ScaleMetrics>(currentMetrics);
  const [layout, setLayout] = useState<WindowLayout>(currentLayout);
  // Changed by the start-up load of the saved look and by loadouts from the companion service.
  const [hue] = useState(DEFAULT_HUE);
  const [form] = useState<PetForm>(DEFAULT_FORM);
  // Handed to the modules below; created once for the life of the root.
  const cells = useRef(createPetCells()).current;

  // The modules, in creation order:
  //  1. touch reactions: gives the figure bopping, eyeLevel, annoyLevel, clickAngry,
  //     coolingFromAngry, calming and calmingFrom; requests poke sleeps through pokeSleepRef.
  //  2. panel controller: open and the panel layout, mirrored into panelOpenRef and panelSideRef;
  //     draws the dismiss layer and the panel; pops up the context menu.
  //  3. mood engine: reads overPetRef and nearCursorRef; gives the figure state and the sleep and
  //     wake details; its forcePokeSleep is copied into pokeSleepRef at every draw.
  //  4. gesture and physics controller: the figure's four pointer handlers and motion.
  //  5. gaze tracker: gaze and near; near is copied into nearCursorRef at every draw.
  //  6. dizziness detector: dizzyPhase, mirrored into dizzyPhaseRef; writes busyRef and
  //     flushReleaseRef.
  //  7. lean tracker: lean.
  //  8. foreground-app reaction: foregroundApp.
  //  9. click-through: writes overPetRef; reads panelOpenRef.
  // 10. on-screen keeper.

  // The root's own mount work falls between the on-screen keeper and the loadout sync.
  useEffect(() => {
    const stopMetrics = subscribeToMetricsChanges(setMetrics);
    const stopLayout = subscribeToLayoutChanges(setLayout);
    return () => {
      stopMetrics();
      stopLayout();
    };
  }, []);

  // 11. loadout sync: starts its polling loop after the root's subscriptions.
  // Last of all: the start-up load of the saved size, position, hue and form.

  // Until their producers exist, the figure gets the values they publish at rest.
  const figure: FigureInputs = { ...NEUTRAL_FIGURE_INPUTS, hue, form };
  const panelOpen = false;

  // Timers and polls read these between draws.
  cells.nearCursorRef.current = figure.near;
  cells.dizzyPhaseRef.current = figure.dizzyPhase;
  cells.panelOpenRef.current = panelOpen;

  return (
    <PetRootView layout={layout} scale={metrics.scale} panelOpen={panelOpen}>
      <PetFigure {...figure} onContextMenu={onContextMenu} />
    </PetRootView>
  );
}
