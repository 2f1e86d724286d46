#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs the benchmarks against the simulated camera and writes bench/RESULTS.md:
#   scripts/bench.sh            everything (each paced download takes ~6 minutes)
#   scripts/bench.sh --quick    without the paced download
# Builds in build-bench (or $JT605FW_BENCH_DIR).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${JT605FW_BENCH_DIR:-$here/build-bench}
quick=0
[[ "${1:-}" == --quick ]] && quick=1
jobs=${JT605FW_JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJT605FW_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target jt605bench jt605bench-history jt605sim jt605fw-cli
# The desktop program, when Qt is there: driven through a whole update, or
# at least started.
desktop_driver=""
desktop=""
if cmake --build "$dir" -j "$jobs" --target jt605bench-desktop >/dev/null 2>&1; then
  desktop_driver=$dir/bench/jt605bench-desktop
elif cmake --build "$dir" -j "$jobs" --target jt605fw >/dev/null 2>&1; then
  desktop=$dir/shell/jt605fw
fi

bench=$dir/bench/jt605bench
cli=$dir/cli/jt605fw-cli
results=$dir/bench-results.jsonl
: >"$results"
run() {
  echo "== jt605bench $*" >&2
  "$bench" "$@" | tee -a "$results" || echo "   (failed: $*)" >&2
}
run connect
run connect --auto
run download "$cli"
[[ $quick == 1 ]] || run download "$cli" --realtime
run download "$cli" --trace   # where the time goes: the host's spans against the camera's
export QT_QPA_PLATFORM=offscreen
if [[ -n "$desktop_driver" ]]; then
  run desktop "$desktop_driver"
  [[ $quick == 1 ]] || run desktop "$desktop_driver" --realtime
elif [[ -n "$desktop" ]]; then
  run desktop-start "$desktop"
fi

# What one history record costs on this disk (the update writes them
# during the transfer).
echo "== jt605bench-history" >&2
history_section=$("$dir/bench/jt605bench-history" --markdown || true)

# Every figure measured before stays, below the new ones: the file is the
# dated history of the measurements (runs by hand, the Wine benchmarks of
# windows.sh, notes on each), not only the latest table.
previous=$(tail -n +2 "$here/bench/RESULTS.md" 2>/dev/null || true)
{
  echo "# Benchmark results"
  echo
  echo "Made by \`scripts/bench.sh$([[ $quick == 1 ]] && echo ' --quick')\` on $(date -u '+%Y-%m-%d') ($(nproc) CPUs, $(uname -r))."
  echo "Targets: jt605fw-cli download wall/floor <= 1.006 unpaced and <= 1.004 paced, CPU <= 0.5% of"
  echo "wall; the desktop program wall/floor <= 1.02 paced, CPU <= 0.5%; peak memory jt605fw-cli <= 20 MB,"
  echo "jt605fw <= 120 MB; mean gap <= 100.3 ms, none under 100.0 ms (the shortest of all gaps, the mean"
  echo "of the transfer's). docs/hardening.md explains each column."
  echo
  "$bench" table "$results" || true
  if [[ -n "$history_section" ]]; then
    echo
    echo "$history_section"
  fi
  if [[ -n "$previous" ]]; then
    echo
    echo "## Before this run"
    echo "$previous"
  fi
} >"$here/bench/RESULTS.md.new"
mv "$here/bench/RESULTS.md.new" "$here/bench/RESULTS.md"
cat "$here/bench/RESULTS.md"
