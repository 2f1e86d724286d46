#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Windows programs with MinGW-w64 into build-win/ and runs their
# tests under Wine against the Linux jt605sim:
#   scripts/windows.sh [ctest options...]     (JT605FW_WINDOWS_TEST=0: build only;
#                                              JT605FW_WINDOWS_BENCH=1: benchmarks too;
#                                              JT605FW_WIN_BUILD: another tree)
# Wine gets a prefix of its own under build-win/ and one persistent server for
# the whole run, which is always ended. COM1..COM9 in that prefix lead to
# build-win/ports/comN, where a test links its jt605sim; a slot no test uses
# leads to a path that does not exist, so no test ever reaches a real port.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/deps.sh

win=${JT605FW_WIN_BUILD:-$here/build-win}
host=${JT605FW_HOST_BUILD:-$here/build}
jobs=${JT605FW_JOBS:-$(nproc 2>/dev/null || echo 2)}
ports=$win/ports
mkdir -p "$win" "$ports"

export WINEPREFIX=$win/wine-prefix
# The server needs the folder; the first program run fills it.
mkdir -p "$WINEPREFIX"
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs .NET or a browser, and Wine would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="

# The Linux simulator is the camera of the Windows tests too; the desktop
# program's progress window is compared with the Qt program's by a Linux tool.
if [[ ! -f $host/CMakeCache.txt ]]; then
  cmake -S "$here" -B "$host" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$host" -j "$jobs" --target jt605sim cli_wine_tests jt605_progress_pixels_compare

# GoogleTest for MinGW from Debian's own sources (about 20 s, once).
gtest=$win/gtest
if [[ ! -f $gtest/lib/cmake/GTest/GTestConfig.cmake ]]; then
  cmake -S /usr/src/googletest -B "$win/gtest-build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
  cmake --build "$win/gtest-build" -j "$jobs" >/dev/null
  cmake --install "$win/gtest-build" >/dev/null
fi

# Wine's helpers inherit the output of the program that starts them: keep
# them away from pipes (ctest's included), or those never close.
quiet() { "$@" </dev/null >/dev/null 2>&1; }
xvfb_pid=
end_server() {
  quiet wineserver -k || true
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap end_server EXIT
# Wine's one desktop belongs to the X display of the first program that needs
# it, for as long as the server runs: one virtual display for the whole run,
# from before the first program, so the desktop program's tests can make
# windows (a desktop made without a display makes none).
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$win/xvfb-display" 2>"$win/xvfb.log" </dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $win/xvfb-display ]] && break
  sleep 0.1
done
[[ -s $win/xvfb-display ]] || { echo "Xvfb did not start" >&2; cat "$win/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$win/xvfb-display")"
# A server of this prefix left by an earlier run, or still ending, would
# refuse a new one.
quiet wineserver -k || true
quiet wineserver -w || true
quiet wineserver -p
for n in 1 2 3 4 5 6 7 8 9; do
  rm -f "$ports/com$n"
  quiet wine reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ /d "$ports/com$n" /f
done
# The mapping takes effect when the server starts again.
quiet wineserver -k || true
quiet wineserver -w || true
quiet wineserver -p
quiet wine cmd /c exit
# Wine also gives the machine's own ttys the next free COM numbers (COM10 ->
# /dev/ttyS0): away with them while this server runs.
for device in "$WINEPREFIX"/dosdevices/com*; do
  if [[ -L $device && $(readlink "$device") != "$ports"/* ]]; then rm -f "$device"; fi
done

cmake -S "$here" -B "$win" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" -DGTest_DIR="$gtest/lib/cmake/GTest" \
  -DJT605FW_HOST_BUILD="$host" -DJT605FW_WINE_PORTS="$ports" >/dev/null
cmake --build "$win" -j "$jobs"

if [[ "${JT605FW_WINDOWS_TEST:-1}" == 1 ]]; then
  # Now and then (about once in a thousand starts under load) a Wine program
  # dies at start-up before it runs any of our code, with no output: a test
  # that fails is run once more before it counts as failed. Every test still
  # has to pass on its own, and a second failure fails the run.
  ctest --test-dir "$win" --output-on-failure -j "$(( jobs < 4 ? jobs : 4 ))" --timeout 900 \
    --repeat until-pass:2 "$@"
fi

# JT605FW_WINDOWS_BENCH=1: the unpaced and the paced whole download through
# jt605fw-cli.exe under Wine (about 10 minutes), as a table for the README.
if [[ "${JT605FW_WINDOWS_BENCH:-0}" == 1 ]]; then
  cmake --build "$host" -j "$jobs" --target jt605bench
  results=$win/bench-results.jsonl
  : >"$results"
  for pace in --unpaced --realtime; do
    JT605FW_WINE_PORTS=$ports JT605FW_WINE=$(command -v wine) \
      "$host/bench/jt605bench" download-wine "$win/cli/jt605fw-cli.exe" 1 "$pace" </dev/null | tee -a "$results"
  done
  "$host/bench/jt605bench" table "$results" || true
fi
