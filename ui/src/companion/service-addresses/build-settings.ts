// The companion settings fixed when the program is built. CMake hands them to the Vite build as
// environment (see ui/CMakeLists.txt); neither value is written in the program's source.
import { resolveBaseAddress } from "./service-addresses";

/** The base address of the companion service, without a trailing "/". */
export const SERVICE_BASE_ADDRESS = resolveBaseAddress(
  import.meta.env.VITE_MIPO_SERVICE_BASE_URL ?? "",
);

/**
 * The device key that belongs to the local development service and must never be used as this
 * installation's own; null when the build names none.
 */
export const RESERVED_DEVICE_KEY: string | null =
  import.meta.env.VITE_MIPO_RESERVED_DEVICE_KEY || null;
