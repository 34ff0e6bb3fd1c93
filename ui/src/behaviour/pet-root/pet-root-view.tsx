// The drawing of the pet window: the root element sized to the window layout, the dismiss layer
// and the panel while the panel is open, and the pet container, which places the unscaled pet box
// and scales it about the face centre so that its visible corner stays at the window padding.
import type { ComponentChildren, Ref } from "preact";
import { FACE_X, FACE_Y, PET_BOX_HEIGHT, PET_BOX_WIDTH, type WindowLayout } from "../layout/layout";
import "./pet-root.css";

export interface PetRootViewProps {
  layout: WindowLayout;
  scale: number;
  panelOpen: boolean;
  onDismissPointerDown?: (event: PointerEvent) => void;
  /** The pet figure. */
  children: ComponentChildren;
  /** The box that holds the pet figure. */
  petRef?: Ref<HTMLDivElement>;
  /** The panel view, drawn only while the panel is open. */
  panel?: ComponentChildren;
}

export function PetRootView({
  layout,
  scale,
  panelOpen,
  onDismissPointerDown,
  children,
  panel,
  petRef,
}: PetRootViewProps) {
  return (
    <main class="mipo" style={{ width: `${layout.width}px`, height: `${layout.height}px` }}>
      {panelOpen && (
        <div
          class="mipo__dismiss"
          data-mipo-dismiss=""
          aria-hidden="true"
          onPointerDown={onDismissPointerDown}
        />
      )}
      <div
        class="mipo__pet"
        ref={petRef}
        style={{
          left: `${layout.petLeft}px`,
          top: `${layout.petTop}px`,
          width: `${PET_BOX_WIDTH}px`,
          height: `${PET_BOX_HEIGHT}px`,
          transform: `scale(${scale})`,
          transformOrigin: `${FACE_X}px ${FACE_Y}px`,
        }}
      >
        {children}
      </div>
      {panelOpen && panel}
    </main>
  );
}
