// Checking a body form that comes from outside the program: the settings file or the companion
// service may hold any value, and only the four form ids are drawn.
import { PET_FORMS, type PetForm } from "../behaviour/pet-state";

export const DEFAULT_FORM: PetForm = "blob";

export function isPetForm(value: unknown): value is PetForm {
  return PET_FORMS.some((form) => form.id === value);
}

/** A stored or received form: a form id as it is, anything else the default form. */
export function readForm(raw: unknown): PetForm {
  return isPetForm(raw) ? raw : DEFAULT_FORM;
}
