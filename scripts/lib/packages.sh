# What the project needs from Debian, in groups of work: "build" (building the program),
# "display" (the virtual display of scripts/lib/display.sh), "test" (the test layers and the
# formatting check) and "wine" (the Windows layer, which also needs "display").
# Usage: install_for GROUP…   installs what is missing, then checks that every command is there.

# Every command that the scripts, tests and benchmarks call, with the package that provides it.
# A new machine has only what is installed with --no-install-recommends, so a command that is
# called but not listed here is missing there. Paths stand for tests that call a program by its
# full path.
# group    command                         package
PROGRAMS='
build      cmake                           cmake
build      g++                             g++
build      make                            make
build      pkg-config                      pkg-config
build      node                            nodejs
build      npm                             npm
display    Xvfb                            xvfb
display    xdpyinfo                        x11-utils
display    xprop                           x11-utils
display    xsetroot                        x11-xserver-utils
display    openbox                         openbox
display    picom                           picom
test       ctest                           cmake
test       git                             git
test       clang-format                    clang-format
test       npx                             npm
test       /usr/bin/chromium               chromium
test       xdotool                         xdotool
test       wmctrl                          wmctrl
test       xrandr                          x11-xserver-utils
test       xwininfo                        x11-utils
test       xmessage                        x11-utils
test       xev                             x11-utils
test       /usr/bin/import                 imagemagick
test       convert                         imagemagick
test       dbus-daemon                     dbus-daemon
test       gdbus                           libglib2.0-bin
test       /usr/bin/python3                python3
test       desktop-file-validate           desktop-file-utils
test       appstreamcli                    appstream
test       cpack                           cmake
test       dpkg                            dpkg
test       dpkg-deb                        dpkg
test       dpkg-query                      dpkg
test       dpkg-shlibdeps                  dpkg-dev
test       rsvg-convert                    librsvg2-bin
test       xrestop                         xrestop
test       clang++-14                      clang-14
test       makensis                        nsis
test       unshare                         util-linux
test       /sbin/ip                        iproute2
wine       x86_64-w64-mingw32-g++-posix    g++-mingw-w64-x86-64-posix
wine       wine                            wine
wine       wineserver                      wine
wine       wineboot                        wine
'

# Packages that bring no command to check: headers and libraries, the Python modules of the
# stand-in tray host, clang's fuzzing runtime, GoogleTest's sources for the cross build, and
# Wine's 64-bit half.
LIBRARIES='
build      build-essential libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libxcb1-dev libxtst-dev
build      libglib2.0-dev nlohmann-json3-dev libbrotli-dev libgtest-dev libxrandr-dev libsodium-dev
build      libsecret-1-dev libcpp-httplib-dev libsqlite3-dev
test       python3-gi gir1.2-glib-2.0 dbus-x11
test       libclang-rt-14-dev
wine       googletest wine64
'

# Installs the named Debian packages, only those missing, with sudo when not root.
# Usage: install_packages PACKAGE…
install_packages() {
  local package missing=()
  for package in $(printf '%s\n' "$@" | sort -u); do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# A command that is already there, from whatever source, is kept: that is how a machine with
# its own Node.js and npm keeps them (Debian's npm does not install beside another Node.js).
install_for() {
  local groups=" $* " group command package rest names packages=() missing=0
  while read -r group command package; do
    [[ -n $group && $groups == *" $group "* ]] || continue
    command -v "$command" >/dev/null 2>&1 || packages+=("$package")
  done <<<"$PROGRAMS"
  while read -r group rest; do
    [[ -n $group && $groups == *" $group "* ]] || continue
    read -r -a names <<<"$rest"
    packages+=("${names[@]}")
  done <<<"$LIBRARIES"
  install_packages "${packages[@]}"
  while read -r group command package; do
    [[ -n $group && $groups == *" $group "* ]] || continue
    command -v "$command" >/dev/null 2>&1 && continue
    echo "missing command $command (package $package)" >&2
    missing=1
  done <<<"$PROGRAMS"
  return $missing
}
