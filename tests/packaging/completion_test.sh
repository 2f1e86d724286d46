#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs the bash completion of jt605fw-cli in bash as bash-completion would:
# COMP_WORDS and COMP_CWORD set, the completion function called, COMPREPLY
# checked against what it should offer.
# Usage: completion_test.sh COMPLETION_FILE
set -uo pipefail
completion=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=/dev/null
source "$completion" || { echo "cannot source $completion"; exit 1; }
# The serial devices a machine has differ; these stand for them.
_jt605fw_cli_devices() { printf '%s\n' /dev/ttyUSB0 /dev/ttyACM0 "/dev/serial/by-id/usb-FTDI_A1-if00-port0"; }

mkdir -p "$work/fw/images" "$work/fw/notes"
touch "$work/fw/new.fw" "$work/fw/OLD.FW" "$work/fw/with space.fw" "$work/fw/readme.txt" "$work/fw/trace.log"
cd "$work/fw"

failed=0
# expect "WORDS (the last one is completed)" "EXPECTED, sorted, one per line joined by |"
expect() {
  local line=$1 want=$2
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _jt605fw_cli
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort -u | paste -sd '|')
  want=$(tr '|' '\n' <<<"$want" | sort -u | paste -sd '|')
  if [[ $got != "$want" ]]; then
    echo "FAIL: '$line': expected $want, got $got"
    failed=1
  fi
}

ports="auto|COM1|COM2|COM3|COM4|COM5|COM6|COM7|COM8|COM9|/dev/ttyUSB0|/dev/ttyACM0|/dev/serial/by-id/usb-FTDI_A1-if00-port0"
expect "jt605fw-cli " "update|info|check|ports|history|--help|--version"
expect "jt605fw-cli up" "update"
expect "jt605fw-cli --v" "--version"
expect "jt605fw-cli update --" "--port|--scan|--yes|--trace|--json|--sha256"
expect "jt605fw-cli info --" "--port|--trace|--json"
expect "jt605fw-cli check --" "--json|--sha256"
expect "jt605fw-cli ports --" "--json"
expect "jt605fw-cli history --" "--json"
expect "jt605fw-cli update --port " "all|$ports"
expect "jt605fw-cli info --port " "$ports"
expect "jt605fw-cli update --port COM1 --port a" "all|auto"
expect "jt605fw-cli info --port CO" "COM1|COM2|COM3|COM4|COM5|COM6|COM7|COM8|COM9"
expect "jt605fw-cli update --port /dev/ttyU" "/dev/ttyUSB0"
expect "jt605fw-cli update --port /dev/serial/" "/dev/serial/by-id/usb-FTDI_A1-if00-port0"
expect "jt605fw-cli update --port = CO" "COM1|COM2|COM3|COM4|COM5|COM6|COM7|COM8|COM9"
expect "jt605fw-cli update " "new.fw|OLD.FW|with space.fw|images|notes"
expect "jt605fw-cli check --json n" "new.fw|notes"
expect "jt605fw-cli update --port COM1 --yes w" "with space.fw"
expect "jt605fw-cli info --trace tr" "trace.log"
expect "jt605fw-cli check --sha256 " ""
expect "jt605fw-cli update --sha256 n" ""
expect "jt605fw-cli check --sha256 0123abcd n" "new.fw|notes"
expect "jt605fw-cli ports " ""
expect "jt605fw-cli history " ""

# The word a user has typed in part after "--port=": bash splits at "=".
COMP_WORDS=(jt605fw-cli info --port = "")
COMP_CWORD=4
COMPREPLY=()
_jt605fw_cli
[[ " ${COMPREPLY[*]} " == *" COM9 "* && " ${COMPREPLY[*]} " == *" auto "* ]] ||
  { echo "FAIL: '--port=': expected the ports, got ${COMPREPLY[*]}"; failed=1; }

# Registered for the program's name.
complete -p jt605fw-cli | grep -q -- '-F _jt605fw_cli' || { echo "FAIL: not registered for jt605fw-cli"; failed=1; }

[[ $failed -eq 0 ]] && echo "completion offers what it should"
exit "$failed"
