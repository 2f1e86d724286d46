#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the libFuzzer targets in build-fuzz and runs each for a fixed time:
#   scripts/fuzz.sh [SECONDS]      (default 20 s a target)
# New inputs go to build-fuzz/corpus/<target>/, crashes to build-fuzz/artifacts/.
# To keep a found input as a seed, copy it into fuzz/corpus/<target>/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
dir=${JT605FW_FUZZ_DIR:-$here/build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)
[[ $jobs -gt 4 ]] && jobs=4

CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DJT605FW_FUZZ=ON -DJT605FW_SANITIZE=ON -DJT605FW_BUILD_SHELL=OFF -DJT605FW_BUILD_TESTS=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$dir" -j "$jobs" --target fuzz_all

# Longest input worth trying per target (the firmware-file target pads its
# input up to a whole file by itself).
declare -A max_len=([fuzz_packet_exchange]=4096 [fuzz_status_decoders]=300 [fuzz_firmware_file]=1024)

status=0
mkdir -p "$dir/artifacts"
for target in fuzz_packet_exchange fuzz_status_decoders fuzz_firmware_file; do
  work=$dir/corpus/$target
  mkdir -p "$work"
  echo "== $target: ${seconds} s" >&2
  if ! UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
    "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="${max_len[$target]}" -print_final_stats=1 \
      -artifact_prefix="$dir/artifacts/$target-" "$work" "$here/fuzz/corpus/$target" \
      2>"$dir/$target.log"; then
    echo "$target FAILED; see $dir/$target.log and $dir/artifacts/" >&2
    tail -40 "$dir/$target.log" >&2
    status=1
  else
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|cov:' "$dir/$target.log" | tail -3 >&2 || true
  fi
done
exit $status
