#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what is missing, builds, and runs the whole test suite: a short run
# of each fuzz target, the tests as built, then once more under
# AddressSanitizer and UndefinedBehaviorSanitizer (without the slow ones),
# and the Windows programs under Wine (scripts/windows.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/deps.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc 2>/dev/null || echo 2)
# The slow tests mostly wait on the protocol's pacing, not on the CPU: run
# several side by side even on a small machine.
test_jobs=$(( jobs < 8 ? 8 : jobs ))

# JT605FW_FUZZ=0 skips the fuzz run.
if [[ "${JT605FW_FUZZ:-1}" == 1 ]]; then
  bash scripts/fuzz.sh "${JT605FW_FUZZ_SECONDS:-20}"
fi

bash scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$test_jobs" --timeout 900 -LE slow

# The test phases that follow mostly sleep on the protocol's pace: the next
# tree is built beside each of them, at low priority (so the tests keep
# their time), and its output is shown when it is done. A run that stops
# early still waits for the build it started.
trap wait EXIT
start_build() {
  local log=$1; shift
  mkdir -p "$(dirname "$log")"
  echo "== building beside the tests: $* (output in $log)"
  nice -n 10 "$@" >"$log" 2>&1 &
  build_pid=$!
  build_log=$log
}
finish_build() {
  local status=0
  wait "$build_pid" || status=$?
  cat "$build_log"
  if [[ $status -ne 0 ]]; then
    echo "the build beside the tests failed (status $status)" >&2
    exit "$status"
  fi
}

# The Windows programs, built with MinGW-w64 and tested under Wine against
# the Linux simulator just built. JT605FW_WINDOWS=0 skips them.
windows=${JT605FW_WINDOWS:-1}
if [[ $windows == 1 ]]; then
  start_build "$here/build-win/build.log" \
    env JT605FW_HOST_BUILD="$here/build" JT605FW_WINDOWS_TEST=0 bash scripts/windows.sh
fi
# Each slow test sends a whole image and spends its 3 1/2 minutes sleeping on
# the protocol's pacing: all of them side by side, on any machine. The
# Debian package test is one of them: it builds the source package (the
# programs alone, at low priority) and updates a camera with what it built.
ctest --test-dir build --output-on-failure -j 40 --timeout 900 -L slow

# The sanitizer build, and for it the benchmarks are not needed: they are
# built and run from build/.
asan_build=(bash scripts/build.sh build-asan -DJT605FW_SANITIZE=ON -DJT605FW_BUILD_BENCH=OFF)
if [[ $windows == 1 ]]; then
  finish_build
  start_build "$here/build-asan/build.log" "${asan_build[@]}"
  JT605FW_HOST_BUILD="$here/build" bash scripts/windows.sh
  finish_build
else
  "${asan_build[@]}"
fi
# The Debian package is built from the source tree, not from this build
# (label `package`).
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900 -LE 'slow|package'
