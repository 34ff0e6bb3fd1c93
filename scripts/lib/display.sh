# Starts a private virtual display for tests: Xvfb with openbox (a window manager that speaks
# EWMH) and picom (without a compositor X has no transparency). Sets DISPLAY and stops it all
# when the calling script exits. Needs the "display" group of scripts/lib/packages.sh.
start_virtual_display() {
  # The clean-up is set before the first process runs and learns of each one as it starts, so a
  # step that fails half-way (under set -e the script ends there) leaves nothing running.
  VIRTUAL_DISPLAY_PIDS=
  trap 'kill $VIRTUAL_DISPLAY_PIDS 2>/dev/null; wait $VIRTUAL_DISPLAY_PIDS 2>/dev/null' EXIT
  start_xvfb
  VIRTUAL_DISPLAY_PIDS="$XVFB_PID"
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

# Starts Xvfb on a free display number and exports DISPLAY; XVFB_PID is its process. Xvfb picks
# the number itself and writes it to the descriptor once it takes connections. Choosing one here
# first (say, the first without a lock file) would let two scripts started at once pick the same
# number: the second Xvfb fails, and its script goes on to use the first one's display.
start_xvfb() {
  local number_file number= _
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 200); do
    # A whole line, or Xvfb has not finished writing it yet.
    IFS= read -r number <"$number_file" && break
    number=
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number_file"
  if [[ "$number" =~ ^[0-9]+$ ]] && DISPLAY=":$number" xdpyinfo >/dev/null 2>&1; then
    export DISPLAY=":$number"
    return 0
  fi
  echo "The virtual display did not start (Xvfb)." >&2
  kill "$XVFB_PID" 2>/dev/null
  return 1
}
