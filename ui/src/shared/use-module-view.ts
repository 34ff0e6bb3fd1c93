import { useEffect, useState } from "preact/hooks";

/** A pet module as its hook sees it: it publishes a view and owns its timers while mounted. */
export interface ViewModule<T> {
  readonly view: T;
  subscribe(listener: (view: T) => void): () => void;
  mount(): void;
  unmount(): void;
}

/**
 * Creates a module once, mounts it with the component and returns it with its latest view.
 * The module is mounted in an effect, so modules start in the order their hooks are called.
 */
export function useModuleView<M extends ViewModule<M["view"]>>(create: () => M): [M, M["view"]] {
  const [module] = useState(create);
  const [view, setView] = useState<M["view"]>(() => module.view);
  useEffect(() => {
    const unsubscribe = module.subscribe((next) => setView(() => next));
    setView(() => module.view);
    module.mount();
    return () => {
      module.unmount();
      unsubscribe();
    };
  }, [module]);
  return [module, view];
}
