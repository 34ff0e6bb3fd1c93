// The panel's card: the pet's name, the account button and "Open Mipo". The companion link
// gives the name, whether an account is linked and the two handlers; without handlers the
// buttons do nothing. Neither button closes the panel: opening a page moves the focus to the
// browser, and that focus loss closes it.
import type { PanelSide } from "../../behaviour/layout/layout";
import { displayName, initialsOf } from "./initials";
import "./panel.css";

/** A button's action; a promise it returns may fail without anyone hearing of it. */
export type PanelAction = () => void | Promise<unknown>;

export interface PanelViewProps {
  /** The card's place in the window, logical pixels. */
  left: number;
  top: number;
  side: PanelSide;
  linked: boolean;
  petName?: string | null;
  onOpenMipo?: PanelAction;
  onOpenAccount?: PanelAction;
}

/** The head and shoulders of a person: the sign-in icon. */
const PERSON_PATH =
  "M12 12c2.7 0 4.8-2.1 4.8-4.8S14.7 2.4 12 2.4 7.2 4.5 7.2 7.2 9.3 12 12 12zm0 2.4c-3.2 0-9.6 1.6-9.6 4.8v1.2h19.2v-1.2c0-3.2-6.4-4.8-9.6-4.8z";

function run(action: PanelAction | undefined): void {
  if (!action) return;
  try {
    void Promise.resolve(action()).catch(() => undefined);
  } catch {
    // The companion link reports nothing; neither does the panel.
  }
}

function AccountButton({
  linked,
  name,
  onOpenAccount,
}: {
  linked: boolean;
  name: string;
  onOpenAccount?: PanelAction;
}) {
  const onClick = () => run(onOpenAccount);
  if (linked) {
    return (
      <button
        type="button"
        class="pet-panel__account pet-panel__account--avatar"
        aria-label="Open Mipo account"
        title="Linked account"
        onClick={onClick}
      >
        <span class="pet-panel__avatar" aria-hidden="true">
          {initialsOf(name)}
        </span>
      </button>
    );
  }
  return (
    <button
      type="button"
      class="pet-panel__account pet-panel__account--sign-in"
      aria-label="Sign in"
      title="Sign in"
      onClick={onClick}
    >
      <svg
        class="pet-panel__sign-in-icon"
        aria-hidden="true"
        width="16"
        height="16"
        viewBox="0 0 24 24"
      >
        <path fill="currentColor" d={PERSON_PATH} />
      </svg>
    </button>
  );
}

export function PanelView({
  left,
  top,
  side,
  linked,
  petName,
  onOpenMipo,
  onOpenAccount,
}: PanelViewProps) {
  const name = displayName(petName);
  return (
    <aside
      class={`pet-panel-shell pet-panel-shell--${side}`}
      aria-label="Mipo menu"
      data-pet-hit=""
      style={{ left: `${left}px`, top: `${top}px` }}
    >
      <div class="pet-panel">
        <div class="pet-panel__header">
          <h2 class="pet-panel__title">{name}</h2>
          <AccountButton linked={linked} name={name} onOpenAccount={onOpenAccount} />
        </div>
        <div class="pet-panel__body">
          <button type="button" class="pet-panel__open-mipo" onClick={() => run(onOpenMipo)}>
            Open Mipo
          </button>
        </div>
      </div>
    </aside>
  );
}
