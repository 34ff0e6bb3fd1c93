// The pets linked to this computer's site, each with its look and a way to unlink it.
import { useEffect, useState } from "preact/hooks";
import { PetPreview } from "./pet-preview";
import { listLinkedPets, unlinkPet, type LinkedPet } from "./site-api";

export function AccountPage() {
  const [pets, setPets] = useState<LinkedPet[] | null>(null);
  const [problem, setProblem] = useState<string | null>(null);

  const reload = () =>
    listLinkedPets().then(setPets, (error: unknown) => setProblem(String(error)));
  useEffect(() => void reload(), []);

  const unlink = (deviceId: string) =>
    unlinkPet(deviceId).then(reload, (error: unknown) => setProblem(String(error)));

  return (
    <main class="site-page">
      <h1>Your pets</h1>
      {problem && (
        <p class="site-status" role="status">
          Something went wrong: {problem}
        </p>
      )}
      {pets && pets.length === 0 && <p>No pet is linked to this computer yet.</p>}
      <ul class="site-pets">
        {pets?.map((pet) => (
          <li key={pet.deviceId} class="site-pets__pet" data-device={pet.deviceId}>
            {pet.loadout && <PetPreview loadout={pet.loadout} />}
            <span class="site-pets__name">{pet.petName ?? "Mipo"}</span>
            <button type="button" onClick={() => void unlink(pet.deviceId)}>
              Unlink
            </button>
          </li>
        ))}
      </ul>
    </main>
  );
}
