# Starts a private virtual display for tests: Xvfb with openbox (a window manager that speaks
# EWMH) and picom (without a compositor X has no transparency). Sets DISPLAY and stops it all
# when the calling script exits.
start_virtual_display() {
  local number
  for number in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] || break
  done
  Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  export DISPLAY=":$number"
  for _ in $(seq 1 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  openbox >/dev/null 2>&1 &
  local wm=$!
  picom --backend xrender >/dev/null 2>&1 &
  local compositor=$!
  xsetroot -solid '#3a6ea5'
  VIRTUAL_DISPLAY_PIDS="$compositor $wm $xvfb"
  trap 'kill $VIRTUAL_DISPLAY_PIDS 2>/dev/null; wait 2>/dev/null' EXIT
  # Give the window manager a moment to take the screen before the first window maps.
  for _ in $(seq 1 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
    sleep 0.1
  done
}
