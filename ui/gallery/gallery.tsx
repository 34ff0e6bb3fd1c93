// The look gallery: the real pet figure in every mood, reaction and form side by side, with a
// hue control and a switch that holds all motion still. Used to review the look and photographed
// by the browser tests. Query parameters preset the controls: hue, hold (ms), scale, cases
// (a comma-separated list of case ids to show) and stepped (the loops drawn as the running pet
// draws them, changing only when they move by a fraction of a pixel; with hold, they start from
// the held moment; a number is the stepper's limit of changes a second, none without one).
import { render } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { layoutFor, PET_BOX_HEIGHT, PET_BOX_WIDTH } from "../src/behaviour/layout/layout";
import { PetRootView } from "../src/behaviour/pet-root/pet-root-view";
import { PetFigure } from "../src/presentation/figure/pet-figure";
import { PanelView } from "../src/presentation/panel/panel-view";
import {
  caseInputs,
  GALLERY_CASES,
  type CaseGroup,
  type GalleryCase,
  type GalleryPanel,
} from "./gallery-cases";
import { holdStill } from "./hold-still";
import { LoopStepper } from "../src/presentation/loop-stepper/loop-stepper";
import { browserRuntime } from "../src/host/runtime";
import "./gallery.css";

const GROUPS: readonly CaseGroup[] = ["Moods", "Reactions", "Forms", "Panel"];
const DEFAULT_HOLD_MS = 1000;

interface GallerySettings {
  hue: number;
  /** The moment at which motion is held, or null while everything runs. */
  hold: number | null;
  scale: number;
  cases: readonly GalleryCase[];
  stepped: boolean;
  /** The stepper's limit of changes a second; none unless given. */
  changeLimit: number | null;
}

function readSettings(search: string): GallerySettings {
  const params = new URLSearchParams(search);
  const number = (name: string) => {
    const text = params.get(name);
    const value = text === null || text === "" ? NaN : Number(text);
    return Number.isFinite(value) ? value : null;
  };
  const only = params.get("cases")?.split(",");
  return {
    hue: number("hue") ?? 330,
    hold: number("hold"),
    scale: number("scale") ?? 1,
    cases: only ? GALLERY_CASES.filter((c) => only.includes(c.id)) : GALLERY_CASES,
    stepped: params.has("stepped"),
    changeLimit: number("stepped"),
  };
}

/** The whole pet window as the pet root draws it, with the panel closed or open. */
function PetWindow({
  galleryCase,
  panel,
  hue,
  scale,
}: {
  galleryCase: GalleryCase;
  panel: GalleryPanel;
  hue: number;
  scale: number;
}) {
  const layout = layoutFor(scale, panel.placement);
  const side = panel.placement.open ? panel.placement.side : "right";
  return (
    <div class="gallery__box" style={{ width: `${layout.width}px`, height: `${layout.height}px` }}>
      <PetRootView
        layout={layout}
        scale={scale}
        panelOpen={panel.placement.open}
        panel={
          <PanelView
            left={layout.panelLeft}
            top={layout.panelTop}
            side={side}
            linked={panel.linked ?? false}
            petName={panel.petName}
          />
        }
      >
        <PetFigure {...caseInputs(galleryCase, hue)} />
      </PetRootView>
    </div>
  );
}

function Card({
  galleryCase,
  hue,
  scale,
}: {
  galleryCase: GalleryCase;
  hue: number;
  scale: number;
}) {
  return (
    <figure class="gallery__card" data-case={galleryCase.id} data-at={galleryCase.at}>
      {galleryCase.panel ? (
        <PetWindow galleryCase={galleryCase} panel={galleryCase.panel} hue={hue} scale={scale} />
      ) : (
        <div
          class="gallery__box"
          style={{ width: `${PET_BOX_WIDTH * scale}px`, height: `${PET_BOX_HEIGHT * scale}px` }}
        >
          <div class="gallery__pet" style={{ transform: `scale(${scale})` }}>
            <PetFigure {...caseInputs(galleryCase, hue)} />
          </div>
        </div>
      )}
      <figcaption>{galleryCase.title}</figcaption>
    </figure>
  );
}

function Gallery({ initial }: { initial: GallerySettings }) {
  const [hue, setHue] = useState(initial.hue);
  const [hold, setHold] = useState(initial.hold);
  // Redrawing the cards from scratch restarts every loop and replays the one-shot reactions.
  const [round, setRound] = useState(0);
  const cards = useRef<HTMLElement>(null);

  useEffect(() => {
    if (cards.current && hold !== null) holdStill(cards.current, hold);
    // Tests photograph the cards once the held moment and the letters' font are in place.
    void document.fonts.ready.then(() => (document.body.dataset.ready = "true"));
  }, [hold, hue, round]);

  // After the held moment is set, so that stepped loops start from it.
  useEffect(() => {
    if (!initial.stepped || !cards.current) return;
    const pets = cards.current.querySelectorAll(".gallery__pet, .mipo__pet");
    // Tests compare the stepped loops with the smooth ones from this moment on.
    document.body.dataset.steppedAt = String(browserRuntime.now());
    const steppers = [...pets].map(
      (pet) => new LoopStepper(pet, browserRuntime, initial.changeLimit ?? Infinity),
    );
    return () => steppers.forEach((stepper) => stepper.stop());
  }, [initial.stepped, round]);

  const replay = () => setRound((r) => r + 1);
  const toggleHold = (on: boolean) => {
    setHold(on ? DEFAULT_HOLD_MS : null);
    if (!on) replay();
  };

  return (
    <>
      <header class="gallery__controls">
        <h1>Zindra Mipo looks</h1>
        <label>
          Hue
          <input
            type="range"
            min={0}
            max={359}
            value={hue}
            onInput={(e) => setHue(Number(e.currentTarget.value))}
          />
          <output>{hue}</output>
        </label>
        <label>
          <input
            type="checkbox"
            checked={hold !== null}
            onChange={(e) => toggleHold(e.currentTarget.checked)}
          />
          Hold still at
          <input
            type="number"
            min={0}
            step={50}
            value={hold ?? DEFAULT_HOLD_MS}
            disabled={hold === null}
            onChange={(e) => setHold(Number(e.currentTarget.value))}
          />
          ms
        </label>
        <button type="button" onClick={replay}>
          Play again
        </button>
      </header>
      <main class="gallery__cards" key={round} ref={cards}>
        {GROUPS.map((group) => {
          const cases = initial.cases.filter((c) => c.group === group);
          return (
            cases.length > 0 && (
              <section key={group}>
                <h2>{group}</h2>
                <div class="gallery__grid">
                  {cases.map((c) => (
                    <Card key={c.id} galleryCase={c} hue={hue} scale={initial.scale} />
                  ))}
                </div>
              </section>
            )
          );
        })}
      </main>
    </>
  );
}

const container = document.getElementById("gallery");
if (container) render(<Gallery initial={readSettings(location.search)} />, container);
