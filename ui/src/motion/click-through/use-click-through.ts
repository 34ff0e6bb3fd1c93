import { useEffect, useState } from "preact/hooks";
import { ClickThrough, pageHitTest, type ClickThroughOptions } from "./click-through";

export type UseClickThroughOptions = Omit<ClickThroughOptions, "hitTest"> & {
  hitTest?: ClickThroughOptions["hitTest"];
};

/** Runs the click-through for as long as the calling view is mounted. */
export function useClickThrough(options: UseClickThroughOptions): void {
  const [module] = useState(
    () => new ClickThrough({ ...options, hitTest: options.hitTest ?? pageHitTest }),
  );
  useEffect(() => {
    module.mount();
    return () => module.unmount();
  }, [module]);
}
