// The pet as it will look, drawn by the pet's own figure and style sheet at its own scale.
import { PET_BOX_HEIGHT, PET_BOX_WIDTH } from "../src/behaviour/layout/layout";
import { NEUTRAL_FIGURE_INPUTS } from "../src/presentation/figure/figure-inputs";
import { PetFigure } from "../src/presentation/figure/pet-figure";
import type { SiteLoadout } from "./site-api";

export function PetPreview({ loadout }: { loadout: SiteLoadout }) {
  const { size } = loadout;
  return (
    <div
      class="site-preview"
      style={{ width: `${PET_BOX_WIDTH * size}px`, height: `${PET_BOX_HEIGHT * size}px` }}
    >
      <div class="site-preview__pet" style={{ transform: `scale(${size})` }}>
        <PetFigure {...NEUTRAL_FIGURE_INPUTS} hue={loadout.hue} form={loadout.form} />
      </div>
    </div>
  );
}
