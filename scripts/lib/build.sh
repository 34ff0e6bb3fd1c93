# Configures and builds the program with a CMake preset (default: "default").
build_program() {
  local preset=${1:-default}
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
}
