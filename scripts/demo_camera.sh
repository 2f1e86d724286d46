# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced by the scripts that put jt605sim on a link for a program to use.
#   start_demo_camera SIM WORKDIR [jt605sim options...]
# starts SIM with WORKDIR/camera linked to its pty, waits until the link is
# there (or says why not and exits 1), and leaves sim_pid set. The caller's
# EXIT/INT/TERM trap, set here, ends the simulator and removes WORKDIR.
sim_pid=
demo_workdir=

stop_demo_camera() {
  if [[ -n "$sim_pid" ]] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  if [[ -n "$demo_workdir" ]]; then rm -rf "$demo_workdir"; fi
}

start_demo_camera() {
  local sim=$1
  demo_workdir=$2
  shift 2
  trap stop_demo_camera EXIT INT TERM
  "$sim" --link "$demo_workdir/camera" "$@" >"$demo_workdir/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do
    [[ -e "$demo_workdir/camera" ]] && return 0
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "jt605sim did not start" >&2
  cat "$demo_workdir/sim.out" >&2
  exit 1
}
