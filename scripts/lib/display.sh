# Starts a private virtual display for tests: Xvfb with openbox (a window manager that speaks
# EWMH) and picom (without a compositor X has no transparency). Sets DISPLAY and stops it all
# when the calling script exits. Needs the "display" group of scripts/lib/packages.sh.
start_virtual_display() {
  local number
  for number in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] || break
  done
  Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  # The clean-up is set as soon as the first process runs and learns of each one as it starts,
  # so a step that fails half-way (under set -e the script ends there) leaves nothing running.
  VIRTUAL_DISPLAY_PIDS="$!"
  trap 'kill $VIRTUAL_DISPLAY_PIDS 2>/dev/null; wait $VIRTUAL_DISPLAY_PIDS 2>/dev/null' EXIT
  export DISPLAY=":$number"
  local _
  for _ in $(seq 1 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  xdpyinfo >/dev/null 2>&1 || { echo "The virtual display $DISPLAY did not start (Xvfb)." >&2; return 1; }
  openbox >/dev/null 2>&1 &
  VIRTUAL_DISPLAY_PIDS="$! $VIRTUAL_DISPLAY_PIDS"
  picom --backend xrender >/dev/null 2>&1 &
  VIRTUAL_DISPLAY_PIDS="$! $VIRTUAL_DISPLAY_PIDS"
  xsetroot -solid '#3a6ea5'
  # Give the window manager a moment to take the screen before the first window maps.
  for _ in $(seq 1 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
    sleep 0.1
  done
}
