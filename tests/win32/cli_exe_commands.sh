#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# jt605fw-cli.exe's `ports`, `history` and `--json` under Wine, against the
# Linux jt605sim: the port listing has a line (and a JSON object) for each of
# COM1..COM9; an update with a wrong file gives its JSON lines on standard
# output, exit 2, and leaves a record in %LOCALAPPDATA%\jt605fw\history.jsonl
# that `history --json` reads back with the port and the COM name behind it.
#   cli_exe_commands.sh JT605FW-CLI.EXE JT605SIM
# WINEPREFIX is the caller's; the camera is mapped to COM21 of that prefix
# (COM1 to COM9 stay as the caller mapped them) and named with JT605FW_COM1.
set -euo pipefail
exe=$1
sim=$2
export WINEDEBUG=${WINEDEBUG:--all}
wine=${JT605FW_WINE:-wine}

work=$(mktemp -d)
sim_pid=
cleanup() {
  if [[ -n $sim_pid ]] && kill -0 "$sim_pid" 2>/dev/null; then kill "$sim_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.txt "$work"/*.log; do [[ -f "$f" ]] && { echo "--- $f" >&2; tail -20 "$f" >&2; }; done
  exit 1
}
# Wine's helpers keep a pipe open: output goes to files only.
run() {
  local name=$1; shift
  local status=0
  "$@" </dev/null >"$work/$name.out.txt" 2>"$work/$name.err.txt" || status=$?
  tr -d '\r' <"$work/$name.out.txt" >"$work/$name.txt"
  echo "$status"
}
windows_path() { echo "Z:${1//\//\\}"; }

status=$(run ports "$wine" "$exe" ports)
((status == 0)) || fail "ports ended with $status"
[[ $(grep -c '^COM[1-9]  ' "$work/ports.txt") == 9 ]] || fail "ports: not one line for each of COM1..COM9"

status=$(run ports-json "$wine" "$exe" ports --json)
((status == 0)) || fail "ports --json ended with $status"
[[ $(grep -c '^{"event":"port","port":"COM[1-9]"' "$work/ports-json.txt") == 9 ]] || fail "ports --json: not 9 port lines"
tail -1 "$work/ports-json.txt" | grep -q '^{"event":"outcome","outcome":"ok"' || fail "ports --json: no outcome line"

# Wine sets %LOCALAPPDATA% to the prefix's own folder; other tests may have
# left records there, so only the record of this run is looked for.
history_file() { ls "${WINEPREFIX:-$HOME/.wine}"/drive_c/users/*/AppData/Local/jt605fw/history.jsonl 2>/dev/null | head -1; }
status=$(run history-before "$wine" "$exe" history)
((status == 0)) || fail "history ended with $status"
if [[ -z $(history_file) ]]; then
  grep -F 'No update has been recorded in C:\users\' "$work/history-before.err.txt" |
    grep -qF '\AppData\Local\jt605fw\history.jsonl.' || fail "history does not name %LOCALAPPDATA%\\jt605fw\\history.jsonl"
fi

head -c 1000 /dev/urandom >"$work/wrong.fw"
"$sim" --link "$work/camera" >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 40); do [[ -e "$work/camera" ]] && break; sleep 0.5; done
[[ -e "$work/camera" ]] || fail "jt605sim did not start"
"$wine" reg add 'HKLM\Software\Wine\Ports' /v COM21 /t REG_SZ /d "$work/camera" /f </dev/null >/dev/null 2>&1
ln -sfn "$work/camera" "${WINEPREFIX:-$HOME/.wine}/dosdevices/com21"

status=$(JT605FW_COM1=COM21 run update "$wine" "$exe" update --port COM1 --json "$(windows_path "$work/wrong.fw")")
((status == 2)) || fail "update with a wrong file ended with $status, not 2"
grep -q '^{"event":"connected","port_chosen":"COM1","port":"COM1","device":"COM21"}$' "$work/update.txt" ||
  fail "update --json: no connected line for COM1 (COM21)"
tail -1 "$work/update.txt" | grep -q '^{"event":"outcome","outcome":"wrong-file",.*"exit_status":2' ||
  fail "update --json: the last line is not the wrong-file outcome"
grep -q "Selected file is wrong." "$work/update.err.txt" || fail "update --json: the message is not on standard error"

status=$(run history "$wine" "$exe" history --json)
((status == 0)) || fail "history --json ended with $status"
grep '^{"event":"record",' "$work/history.txt" | grep -F "$(basename "$work")" |
  grep -q '"program":"jt605fw-cli",.*"port":"COM1","device":"COM21",.*"outcome":"wrong-file"' ||
  fail "history --json: no record of the wrong-file attempt"
grep -qF "$(basename "$work")" "$(history_file)" || fail "no record in %LOCALAPPDATA%\\jt605fw\\history.jsonl"
echo "ports, history and --json work in jt605fw-cli.exe"
