#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# N simulated cameras updated at once by one jt605fw-cli:
#   bench/multi_cameras.sh CLI SIM [N[:paced] ...]     (default: 1 4 8 8:paced)
# One markdown row per run on standard output: the wall time, the CPU of the
# parent and its children together, the peak memory of the largest process,
# and the shortest gap any camera saw. The CPU column is what the run took
# beyond N times the one-camera run's, as a share of its wall time. GNU time measures the run.
set -euo pipefail
cli=$1 sim=$2
shift 2
runs=("$@")
((${#runs[@]})) || runs=(1 4 8 8:paced)
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$sim" --write-demo-firmware "$work/bench.fw" --version 1.06 >/dev/null
export XDG_STATE_HOME=$work/state JT605FW_LOCK_DIRS=$work/locks
mkdir -p "$work/locks"

echo "| cameras | line | wall s | wall / N=1 | CPU s (all) | CPU beyond N × one, % of wall | peak RSS MB (a process) | shortest gap ms | outcome |"
echo "|---:|---|---:|---:|---:|---:|---:|---:|---|"
one_wall="" one_cpu=""
for run in "${runs[@]}"; do
  n=${run%%:*}
  paced=""
  [[ $run == *:paced ]] && paced=--realtime
  ports=()
  pids=()
  for i in $(seq "$n"); do
    rm -f "$work/cam$i" "$work/cam$i.json"
    "$sim" --link "$work/cam$i" $paced --summary "$work/cam$i.json" >"$work/cam$i.log" 2>&1 &
    pids+=($!)
    ports+=(--port "$work/cam$i")
  done
  for i in $(seq "$n"); do
    for _ in $(seq 100); do [[ -e "$work/cam$i" ]] && break; sleep 0.1; done
  done
  status=0
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$cli" update "${ports[@]}" --yes "$work/bench.fw" \
    >"$work/out" 2>"$work/err" || status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  read -r wall user sys rss <"$work/time"
  cpu=$(echo "$user + $sys" | bc -l)
  gap=$(for i in $(seq "$n"); do python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["min_gap_us"])' \
        "$work/cam$i.json"; done | sort -n | head -1)
  if [[ -z $paced && $n == 1 ]]; then one_wall=$wall one_cpu=$cpu; fi
  ratio=- cpu_ratio=-
  if [[ -n $one_wall && -z $paced ]]; then
    ratio=$(printf '%.4f' "$(echo "$wall / $one_wall" | bc -l)")
    cpu_ratio=$(printf '%.3f' "$(echo "($cpu - $n * $one_cpu) * 100 / $wall" | bc -l)")
  fi
  printf '| %s | %s | %.1f | %s | %.2f | %s | %.1f | %.3f | exit %s |\n' "$n" "$([[ -n $paced ]] && echo paced || echo unpaced)" \
    "$wall" "$ratio" "$cpu" "$cpu_ratio" "$(echo "$rss / 1024" | bc -l)" "$(echo "$gap / 1000" | bc -l)" "$status"
done
