// The pet figure: a fixed tree of layers. Layers are never created or removed for motion, gaze
// or lean; those reach the figure only through its classes, view variables and inline
// transforms, so the style sheet's transitions and animations keep running across redraws.
import type { FigureInputs } from "./figure-inputs";
import { figureModel } from "./figure-model";
import "./pet-figure.css";

export interface FigureHandlers {
  onPointerDown?: (event: PointerEvent) => void;
  onPointerMove?: (event: PointerEvent) => void;
  onPointerUp?: (event: PointerEvent) => void;
  onPointerCancel?: (event: PointerEvent) => void;
  onContextMenu?: (event: MouseEvent) => void;
}

export type PetFigureProps = FigureInputs & FigureHandlers;

/** Marks layers whose clicks pass through the window even though they are drawn. */
const pass = { "data-pet-pass": "" };
const decorative = { "aria-hidden": "true" } as const;

export function PetFigure(props: PetFigureProps) {
  const model = figureModel(props);
  const { foregroundApp } = props;
  return (
    <div class={model.className} role="img" aria-label={model.label} style={model.variables}>
      <div class="pet__glow" style={model.paint} {...decorative} />
      <div class="pet__figure">
        <div class="pet__legs" {...decorative}>
          <div class="pet__leg pet__leg--left" style={model.paint} />
          <div class="pet__leg pet__leg--right" style={model.paint} />
        </div>
        <div class="pet__arm pet__arm--back pet__arm--left" style={model.paint} {...decorative} />
        <div class="pet__arm pet__arm--back pet__arm--right" style={model.paint} {...decorative} />
        <div
          class="pet__body"
          style={model.paint}
          data-pet-hit=""
          onPointerDown={props.onPointerDown}
          onPointerMove={props.onPointerMove}
          onPointerUp={props.onPointerUp}
          onPointerCancel={props.onPointerCancel}
          onContextMenu={props.onContextMenu}
        >
          <div class="pet__tip" style={model.tip}>
            <div class="pet__zzz" {...pass} {...decorative}>
              <span>z</span>
              <span>z</span>
              <span>z</span>
            </div>
            <div class="pet__hearts" {...pass} {...decorative}>
              <span>{"\u2665"}</span>
              <span>{"\u2665"}</span>
              <span>{"\u2665"}</span>
            </div>
            <div class="pet__sparkles" {...pass} {...decorative}>
              <span />
              <span />
              <span />
              <span />
            </div>
            <div class="pet__steam" {...pass} {...decorative}>
              <span />
              <span />
              <span />
            </div>
          </div>
          {foregroundApp && (
            // The same image layer takes a new application's icon, so its appearing animation
            // plays only when an icon appears after none.
            <div class="pet__app-icon-wrap" style={model.appIconWrap}>
              <img
                class="pet__app-icon"
                src={foregroundApp.iconDataUrl}
                alt=""
                draggable={false}
                {...pass}
              />
            </div>
          )}
          <div class="pet__eyes" style={model.eyes}>
            <div class="pet__eye pet__eye--left" style={model.leftEye} {...decorative}>
              <div class="pet__pupil" />
            </div>
            <div class="pet__eye pet__eye--right" style={model.rightEye} {...decorative}>
              <div class="pet__pupil" />
            </div>
          </div>
          <div class="pet__blushes" style={model.blushes}>
            <div class="pet__blush pet__blush--left" {...decorative} />
            <div class="pet__blush pet__blush--right" {...decorative} />
          </div>
        </div>
        <div class="pet__arm pet__arm--front pet__arm--left" style={model.paint} {...decorative} />
        <div class="pet__arm pet__arm--front pet__arm--right" style={model.paint} {...decorative} />
      </div>
      <div class="pet__shadow" {...pass} {...decorative} />
    </div>
  );
}
