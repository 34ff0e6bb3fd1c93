// The build settings that reach the UI through Vite's environment; both are absent when unset.
interface ImportMetaEnv {
  readonly VITE_MIPO_SERVICE_BASE_URL?: string;
  readonly VITE_MIPO_RESERVED_DEVICE_KEY?: string;
}
