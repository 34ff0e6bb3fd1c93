import { useEffect, useRef, useState } from "preact/hooks";
import type { Cell } from "../../behaviour/pet-root/pet-cells";
import { browserRuntime, type Runtime } from "../../host/runtime";
import { OnScreenKeeper, type KeeperHost, type KeeperPlacement } from "./on-screen-keeper";

export interface UseOnScreenKeeperOptions {
  host: KeeperHost;
  /** The page's one placement, through which every window move goes. */
  placement: KeeperPlacement;
  /** Set by the gesture controller while the pet is carried. */
  carryingRef: Cell<boolean>;
  runtime?: Runtime;
}

/**
 * Keeps the pet's window on a screen while the component is mounted. The keeper is created once
 * and reads the newest cell at every check, so a redraw with other options restarts nothing.
 */
export function useOnScreenKeeper(options: UseOnScreenKeeperOptions): void {
  const latest = useRef(options);
  latest.current = options;
  const [keeper] = useState(
    () =>
      new OnScreenKeeper({
        runtime: options.runtime ?? browserRuntime,
        host: options.host,
        placement: options.placement,
        carrying: () => latest.current.carryingRef.current,
      }),
  );
  useEffect(() => {
    keeper.mount();
    return () => keeper.unmount();
  }, [keeper]);
}
