# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced by the tests that take a desktop program through a whole update
# against jt605sim. Gives them `work`, a folder of their own; `ended_by_exit`,
# the processes to end when the test ends, however it ends (the folder goes
# too); `wait_for`, a poll with a deadline; `show_logs`, the run's logs for a
# failure's report; `start_display`, a private Xvfb; `start_camera`, the
# demo firmware and jt605sim on a link; and `expect_installed`.
work=$(mktemp -d)
ended_by_exit=()
end_run() {
  local pid
  for pid in "${ended_by_exit[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap end_run EXIT
trap 'exit 1' INT TERM

# Polls `condition` every 0.5 s for at most `seconds`.
wait_for() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.5
  done
}

show_logs() {
  local f
  for f in "$work"/*.log "$work/summary.json"; do [[ -f "$f" ]] && { echo "--- $f" >&2; tail -20 "$f" >&2; }; done
  return 0
}

# A virtual display of the test's own, WIDTHxHEIGHT; DISPLAY names it.
start_display() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  ended_by_exit+=($!)
  wait_for 20 test -s "$work/display" || { echo "Xvfb did not start" >&2; show_logs; exit 1; }
  export DISPLAY=":$(cat "$work/display")"
}

# Writes the demo firmware 1.06 to $firmware (in $work/demo) and starts
# jt605sim SIM on $work/camera, to end after the update's end command.
start_camera() {
  mkdir -p "$work/demo"
  firmware="$work/demo/jt605-demo-1.06.fw"
  "$1" --write-demo-firmware "$firmware" --version 1.06 >/dev/null
  "$1" --link "$work/camera" --exit-after-end --summary "$work/summary.json" --image-out "$work/image.bin" \
    >"$work/sim.log" 2>&1 &
  ended_by_exit+=($!)
  wait_for 20 test -e "$work/camera" || { echo "jt605sim did not start" >&2; show_logs; exit 1; }
}

# jt605sim's word that the camera holds the file's image, byte for byte.
expect_installed() {
  local why=
  if ! wait_for 20 test -s "$work/summary.json"; then
    why="jt605sim wrote no summary"
  elif ! grep -q '"outcome":"installed"' "$work/summary.json"; then
    why="jt605sim did not report the image installed"
  elif ! cmp -s <(tail -c 524288 "$firmware") "$work/image.bin"; then
    why="the image jt605sim received differs from the file's"
  fi
  [[ -z "$why" ]] || { echo "$why" >&2; return 1; }
}
