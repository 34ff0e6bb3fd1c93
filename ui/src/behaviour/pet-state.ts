// The pet's moods, shared by the mood engine and the figure.
export const PET_STATES = [
  "IDLE",
  "LOOK_AROUND",
  "SLEEPING",
  "HAPPY",
  "STRETCH",
  "SHY",
  "HEARTS",
  "BOUNCE",
  "CURIOUS",
  "ANGRY",
] as const;

export type PetState = (typeof PET_STATES)[number];

export type PetForm = "blob" | "marshmallow" | "arms" | "legs";
