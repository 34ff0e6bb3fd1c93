# Builds the Win32 native modules with the mingw preset and runs their tests under Wine, in a
# Wine desktop on a virtual display of their own (Xvfb, started by scripts/lib/display.sh, which
# the caller sources). Installs nothing: the caller runs `install_for display wine`
# (scripts/lib/packages.sh) first. The Wine prefix is kept between
# runs in $MIPO_WINEPREFIX (default /tmp/zindra-mipo-wine-<uid>).
# Usage: run_wine_tests   (from the repository's top folder)
run_wine_tests() {
  (
    set -euo pipefail
    # Not local: the clean-up runs when the subshell ends, after the function's scope.
    XVFB_PID=
    # The prefix is named before the clean-up is set, so that the clean-up stops this prefix's
    # Wine server and never one of the user's own.
    export WINEPREFIX="${MIPO_WINEPREFIX:-/tmp/zindra-mipo-wine-$(id -u)}"
    trap 'wineserver -k >/dev/null 2>&1 || true; kill $XVFB_PID 2>/dev/null || true; wait $XVFB_PID 2>/dev/null || true' EXIT
    start_xvfb
    export WINEDEBUG=-all
    # Without these, the first start offers to download Mono and Gecko, which the tests never need.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "Creating the Wine prefix $WINEPREFIX (once; takes a minute)"
      # The registry is written when the Wine server ends, which is waited for; a first start
      # may answer a non-zero status although it made the prefix, so the registry tells.
      wineboot -i >/dev/null 2>&1 || true
      wineserver -w
      [ -f "$WINEPREFIX/system.reg" ] || { echo "Wine could not create $WINEPREFIX" >&2; exit 1; }
    fi
    # The windows live in a Wine desktop, where Wine alone decides focus and stacking, as Windows
    # does. Under an X window manager each focus change races with the manager's own, and tests
    # that check the foreground window fail at random.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x800 /f >/dev/null 2>&1
    wineserver -w
    # One Wine server for every test process keeps each start quick. Its helper services start
    # here, with their output discarded: started by a test, they would hold ctest's output pipe
    # open long after the test has ended.
    wineserver -p
    wineboot >/dev/null 2>&1
    cmake --preset mingw >/dev/null
    cmake --build --preset mingw -j "$(nproc)"
    ctest --preset mingw
  )
}
