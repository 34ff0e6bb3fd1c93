/**
 * The values a module publishes for the pet view. An update that changes nothing notifies
 * nobody, so a module may publish freely without causing redraws.
 */
export class ViewStore<T extends object> {
  private readonly listeners = new Set<(view: T) => void>();

  constructor(private value: T) {}

  get current(): T {
    return this.value;
  }

  subscribe(listener: (view: T) => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  update(patch: Partial<T>): void {
    const keys = Object.keys(patch) as (keyof T)[];
    if (keys.every((key) => Object.is(this.value[key], patch[key]))) return;
    this.value = { ...this.value, ...patch };
    for (const listener of [...this.listeners]) listener(this.value);
  }
}
