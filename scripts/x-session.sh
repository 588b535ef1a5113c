# What scripts/test-menu and scripts/test-windows share: waiting on a
# condition, an X server of their own, the menu's processes and windows.
# Sourced (not run) once the script has defined fail (prints its message,
# exits 1) and the array pids (the processes its cleanup ends, last first).

# wait_for WHAT SECONDS COMMAND...: runs COMMAND every $poll seconds (0.1
# unless the script sets it) until it succeeds; fails with WHAT when time is up.
wait_for() {
  local what="$1" seconds="$2"
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "$what (after ${seconds} s)"
    sleep "${poll:-0.1}"
  done
}

# free_display FIRST LAST: the number of the first display from FIRST to LAST
# that no X server holds; fails when every one is held.
free_display() {
  local n
  for n in $(seq "$1" "$2"); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { echo "$n"; return 0; }
  done
  return 1
}

# start_xvfb NUMBER SIZE LOG: an Xvfb on display NUMBER with a screen of SIZE
# (1280x1024), its output in LOG; returns with DISPLAY naming it once it answers.
start_xvfb() {
  export DISPLAY=":$1"
  Xvfb "$DISPLAY" -screen 0 "${2}x24" -nolisten tcp >"$3" 2>&1 &
  pids+=("$!")
  local n
  for n in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start on $DISPLAY"
}

running() { kill -0 "$1" 2>/dev/null; }
# How many main windows of the menu are shown.
main_windows() { xdotool search --onlyvisible --name '^Veridon$' 2>/dev/null | wc -l; }
