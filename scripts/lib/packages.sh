# Installs the Debian packages the project needs, only those missing, with sudo when not root.
# Usage: install_packages PACKAGE…
install_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# What building and running the pet needs.
BUILD_PACKAGES=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev
  nlohmann-json3-dev libbrotli-dev libgtest-dev
  libxcb1-dev libglib2.0-dev libxtst-dev
)

# What the test layers add: a virtual display with a window manager and a compositor, tools to
# drive and inspect windows from outside, and Chromium for the UI's browser tests.
TEST_PACKAGES=(
  xvfb openbox picom xdotool wmctrl x11-utils imagemagick dbus-x11 chromium clang-format
  dbus-daemon libglib2.0-bin python3-gi gir1.2-glib-2.0
)

# Node.js and npm build the UI; a machine that already has them (from any source) keeps its own.
command -v npm >/dev/null 2>&1 || BUILD_PACKAGES+=(nodejs npm)

# What the Windows layer adds: the mingw-w64 cross compiler, GoogleTest's sources to build for
# Windows, and Wine to run the result on a virtual display.
WINE_PACKAGES=(g++-mingw-w64-x86-64-posix googletest wine64 wine xvfb x11-utils)
