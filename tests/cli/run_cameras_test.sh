#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# `bash scripts/run.sh --cameras 2` as a user runs it, on the programs of this
# build tree (JT605FW_NO_BUILD: nothing is installed or built): both demo
# cameras end installed, the status is 0, the history has both, and no
# camera is left running, however the run ends.
#   run_cameras_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build_dir=$2

work=$(mktemp -d)
group=
end_test() {
  # Whatever of the demo still runs (its cameras, were run.sh itself killed)
  # is in the process group that timeout made.
  if [[ -n "$group" ]] && kill -0 -- "-$group" 2>/dev/null; then kill -KILL -- "-$group" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap end_test EXIT
trap 'exit 1' INT TERM

fail() {
  echo "FAIL: $*" >&2
  echo "--- what the demo wrote" >&2
  cat "$work/run.log" >&2
  exit 1
}

# The history and the port locks in folders of the test's own.
export XDG_STATE_HOME="$work/state" JT605FW_LOCK_DIRS="$work/locks"
mkdir -p "$XDG_STATE_HOME" "$JT605FW_LOCK_DIRS"

# timeout puts the demo, its cameras included, in a process group of its own
# and signals the whole group past the deadline: SIGTERM stops the update and
# lets run.sh end its cameras, SIGKILL comes 30 s later for what is left.
JT605FW_NO_BUILD=1 JT605FW_BUILD_DIR="$build_dir" \
  timeout -k 30 600 bash "$source_dir/scripts/run.sh" --cameras 2 </dev/null >"$work/run.log" 2>&1 &
group=$!
wait "$group"
status=$?

[[ $status -eq 0 ]] || fail "exit status $status, expected 0"
if kill -0 -- "-$group" 2>/dev/null; then fail "processes of the demo still run: $(ps -o pid=,args= -g "$group")"; fi
for n in 1 2; do
  grep -q "^COM$n: installed" "$work/run.log" || fail "COM$n did not end installed"
  grep -Eq "^COM$n .*DEMO CAMERA $n +1\.05 → 1\.06 +installed" "$work/run.log" || fail "no summary row for COM$n"
done
"$build_dir/cli/jt605fw-cli" history --json >"$work/history.txt" 2>&1 || fail "history: $(cat "$work/history.txt")"
installed=$(grep -c '"outcome":"installed"' "$work/history.txt")
[[ $installed -eq 2 ]] || fail "history has $installed installed records, expected 2: $(cat "$work/history.txt")"
echo "both demo cameras installed"
