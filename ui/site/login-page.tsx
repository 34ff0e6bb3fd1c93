// There are no accounts on the local site: "signing in" links the pet to this computer, keeping
// its look when it has one, and goes on to the customize page.
import { useState } from "preact/hooks";
import { identityQuery, readDevice, saveDevice, type DeviceCredentials } from "./site-api";

export function LoginPage({ credentials }: { credentials: DeviceCredentials }) {
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const link = async () => {
    setBusy(true);
    try {
      const current = await readDevice(credentials);
      const loadout = current.loadout ?? { hue: 330, size: 1.05, form: "blob" as const };
      await saveDevice(credentials, loadout, current.petName ?? "");
      window.location.assign(`/customize?${identityQuery(credentials)}`);
    } catch (error) {
      setProblem(String(error));
      setBusy(false);
    }
  };

  return (
    <main class="site-page">
      <h1>Link your pet</h1>
      <p>
        This site runs on your own computer and has no accounts. Linking keeps your pet's look and
        name here, and lets you change them from the customize page.
      </p>
      <button type="button" disabled={busy} onClick={() => void link()}>
        Link this pet
      </button>
      {problem && (
        <p class="site-status" role="status">
          Something went wrong: {problem}
        </p>
      )}
    </main>
  );
}
