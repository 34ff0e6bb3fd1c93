// The pet's moods and body forms, shared by the modules that choose them and the figure that draws
// them.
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

/** The body forms in their order; the id is what is stored and drawn, the label what is shown. */
export const PET_FORMS = [
  { id: "blob", label: "Blob" },
  { id: "marshmallow", label: "Marshmallow" },
  { id: "arms", label: "Fins" },
  { id: "legs", label: "Dangle" },
] as const;

export type PetForm = (typeof PET_FORMS)[number]["id"];
