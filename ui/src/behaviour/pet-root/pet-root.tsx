// The single top-level view of the pet window. It owns the view values every module draws from,
// the cells in which the modules meet, and the order in which the modules are created: each
// module's mount work (first polls, timers and subscriptions) runs in that order.
import { useEffect, useRef, useState } from "preact/hooks";
import { host } from "../../host/host-api";
import { browserRuntime } from "../../host/runtime";
import { createPlacement } from "../../motion/placement/placement";
import { useScaleRelayout, useStartupLoad } from "../../motion/placement/use-placement-work";
import { createSettingsStore } from "../../settings/settings-store";
import type { PetForm } from "../pet-state";
import { DEFAULT_HUE } from "../../settings/hue";
import { DEFAULT_FORM } from "../../settings/pet-form";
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
import { browserFrames } from "../touch/touch-reactions";
import { timedFrames } from "../../motion/gestures/use-gestures";
import { createPetCells } from "./pet-cells";
import { usePetModules } from "./use-pet-modules";
import { applyLoadout } from "../../companion/loadout-sync/apply-loadout";
import { pageLoadoutSyncDeps, useLoadoutSync } from "../../companion/loadout-sync/use-loadout-sync";
import { PetRootView } from "./pet-root-view";
import { PanelView } from "../../presentation/panel/panel-view";
import { useLoopStepper } from "../../presentation/loop-stepper/use-loop-stepper";

const settings = createSettingsStore(host);

export function PetRoot() {
  const [metrics, setMetrics] = useState<ScaleMetrics>(currentMetrics);
  const [layout, setLayout] = useState<WindowLayout>(currentLayout);
  // Changed by the start-up load of the saved look and by loadouts from the companion service.
  const [hue, setHue] = useState(DEFAULT_HUE);
  const [form, setForm] = useState<PetForm>(DEFAULT_FORM);
  // Handed to the modules below; created once for the life of the root.
  const cells = useRef(createPetCells()).current;
  // The one placement of the page: every module that moves or lays out the window goes through
  // it, so that such work never interleaves.
  const [placement] = useState(() => createPlacement(host, settings));

  // Modules 1 to 10, in their order; their mount work runs before the root's own.
  const modules = usePetModules({
    cells,
    host,
    runtime: browserRuntime,
    frames: browserFrames,
    motionFrames: timedFrames,
    placement,
  });

  // The root's own mount work falls between the on-screen keeper and the loadout sync.
  useEffect(() => {
    const stopMetrics = subscribeToMetricsChanges(setMetrics);
    const stopLayout = subscribeToLayoutChanges(setLayout);
    return () => {
      stopMetrics();
      stopLayout();
    };
  }, []);

  // Right after the subscriptions, and again after every draw with a new scale.
  useScaleRelayout(metrics.scale, placement, cells);

  // 11. loadout sync: starts its polling loop after the root's subscriptions. The panel reads
  // whether the device is linked and the pet's name from it, and calls its two page operations.
  const companionLink = useLoadoutSync(
    (loadout) =>
      applyLoadout(loadout, { lookChangesRef: cells.lookChangesRef, setHue, setForm, setMetrics }),
    () => pageLoadoutSyncDeps(host, settings, placement),
  );

  // Last of all: the start-up load of the saved size, position, hue and form, and the saving of
  // the position after the window has moved.
  useStartupLoad({
    placement,
    settings,
    host,
    runtime: browserRuntime,
    lookChangesRef: cells.lookChangesRef,
    onLookLoaded: (look) => {
      // Set in the same step, so the pet is redrawn once with all three.
      setMetrics(currentMetrics());
      setHue(look.hue);
      setForm(look.form);
    },
    onPositionSaved: () => setMetrics(currentMetrics()),
  });

  // The figure's loops change the picture only when it moves by a fraction of a pixel.
  const petBox = useRef<HTMLDivElement>(null);
  useLoopStepper(petBox, browserRuntime);

  // Inputs whose producers are not created yet keep the values they publish at rest.
  const figure: FigureInputs = { ...NEUTRAL_FIGURE_INPUTS, ...modules.inputs, hue, form };
  const { panel } = modules;
  const panelOpen = panel.open;

  // Timers and polls read these between draws.
  cells.nearCursorRef.current = figure.near;
  cells.dizzyPhaseRef.current = figure.dizzyPhase;
  cells.panelOpenRef.current = panelOpen;
  cells.panelSideRef.current = panel.layout.side;

  return (
    <PetRootView
      layout={layout}
      scale={metrics.scale}
      panelOpen={panelOpen}
      petRef={petBox}
      onDismissPointerDown={panel.close}
      panel={
        <PanelView
          left={panel.layout.panelLeft}
          top={panel.layout.panelTop}
          side={panel.layout.side}
          linked={companionLink.linked}
          petName={companionLink.petName}
          onOpenMipo={companionLink.openMipoSite}
          onOpenAccount={companionLink.openAccountSite}
        />
      }
    >
      <PetFigure
        {...figure}
        onPointerDown={modules.gestures.onPointerDown}
        onPointerMove={modules.gestures.onPointerMove}
        onPointerUp={modules.gestures.onPointerUp}
        onPointerCancel={modules.gestures.onPointerCancel}
        onContextMenu={modules.onContextMenu}
      />
    </PetRootView>
  );
}
