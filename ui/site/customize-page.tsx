// Customize: the hue, size, body form and name of the pet whose identity is in the address, with
// a live preview; saving links the pet to this site and the pet picks the change up at once.
import { useEffect, useState } from "preact/hooks";
import { PET_FORMS } from "../src/behaviour/pet-state";
import { PetPreview } from "./pet-preview";
import { readDevice, saveDevice, type DeviceCredentials, type SiteLoadout } from "./site-api";

const DEFAULT_LOADOUT: SiteLoadout = { hue: 330, size: 1.05, form: "blob" };
const MAX_NAME_LENGTH = 64;

type Status =
  | { kind: "loading" }
  | { kind: "ready"; linked: boolean }
  | { kind: "saving" }
  | { kind: "saved" }
  | { kind: "failed"; message: string };

export function CustomizePage({ credentials }: { credentials: DeviceCredentials }) {
  const [loadout, setLoadout] = useState<SiteLoadout>(DEFAULT_LOADOUT);
  const [petName, setPetName] = useState("");
  const [status, setStatus] = useState<Status>({ kind: "loading" });

  useEffect(() => {
    let live = true;
    readDevice(credentials).then(
      (answer) => {
        if (!live) return;
        if (answer.loadout) {
          const { hue, size, form } = answer.loadout;
          setLoadout({ hue, size, form });
        }
        setPetName(answer.petName ?? "");
        setStatus({ kind: "ready", linked: answer.linked });
      },
      (error: unknown) => live && setStatus({ kind: "failed", message: String(error) }),
    );
    return () => {
      live = false;
    };
  }, [credentials]);

  const change = (part: Partial<SiteLoadout>) => setLoadout((current) => ({ ...current, ...part }));
  const save = (event: Event) => {
    event.preventDefault();
    setStatus({ kind: "saving" });
    saveDevice(credentials, loadout, petName.trim()).then(
      () => setStatus({ kind: "saved" }),
      (error: unknown) => setStatus({ kind: "failed", message: String(error) }),
    );
  };

  return (
    <main class="site-page">
      <h1>Customize your pet</h1>
      <div class="site-customize">
        <PetPreview loadout={loadout} />
        <form class="site-form" onSubmit={save}>
          <label>
            Name
            <input
              name="petName"
              type="text"
              maxLength={MAX_NAME_LENGTH}
              placeholder="Mipo"
              value={petName}
              onInput={(e) => setPetName(e.currentTarget.value)}
            />
          </label>
          <label>
            Hue
            <input
              name="hue"
              type="range"
              min={0}
              max={359}
              value={loadout.hue}
              onInput={(e) => change({ hue: Number(e.currentTarget.value) })}
            />
          </label>
          <label>
            Size
            <input
              name="size"
              type="range"
              min={0.85}
              max={1.35}
              step={0.05}
              value={loadout.size}
              onInput={(e) => change({ size: Number(e.currentTarget.value) })}
            />
          </label>
          <fieldset>
            <legend>Body</legend>
            {PET_FORMS.map(({ id, label }) => (
              <label key={id} class="site-form__choice">
                <input
                  type="radio"
                  name="form"
                  value={id}
                  checked={loadout.form === id}
                  onChange={() => change({ form: id })}
                />
                {label}
              </label>
            ))}
          </fieldset>
          <button type="submit" disabled={status.kind === "loading" || status.kind === "saving"}>
            Save
          </button>
          <p class="site-status" role="status">
            {statusText(status)}
          </p>
        </form>
      </div>
    </main>
  );
}

function statusText(status: Status): string {
  switch (status.kind) {
    case "loading":
      return "Loading your pet…";
    case "ready":
      return status.linked ? "" : "Saving links this pet to this computer.";
    case "saving":
      return "Saving…";
    case "saved":
      return "Saved. Your pet changes in a moment.";
    case "failed":
      return `Something went wrong: ${status.message}`;
  }
}
