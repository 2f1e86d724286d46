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
# Each slow test sends a whole image and spends its 3 1/2 minutes sleeping on
# the protocol's pacing: all of them side by side, on any machine. The
# Debian package test is one of them: it builds the source package (the
# programs alone, at low priority) and updates a camera with what it built.
ctest --test-dir build --output-on-failure -j 40 --timeout 900 -L slow

# The Windows programs, built with MinGW-w64 and tested under Wine against
# the Linux simulator just built. JT605FW_WINDOWS=0 skips them.
if [[ "${JT605FW_WINDOWS:-1}" == 1 ]]; then
  JT605FW_HOST_BUILD="$here/build" bash scripts/windows.sh
fi

bash scripts/build.sh build-asan -DJT605FW_SANITIZE=ON
# The Debian package is built from the source tree, not from this build
# (label `package`).
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900 -LE 'slow|package'
