#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# jt605fw-cli.exe under Wine speaks the user's interface language, which
# Wine takes from the Unix locale: `check` of a firmware file in German,
# Japanese and English (a language without a catalogue).
#   cli_exe_language.sh JT605FW-CLI.EXE JT605SIM
set -euo pipefail
exe=$1
sim=$2
export WINEDEBUG=${WINEDEBUG:--all}
wine=${JT605FW_WINE:-wine}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$sim" --write-demo-firmware "$work/demo.fw" --version 1.06
failed=0
for case in "de_DE.UTF-8|Firmware-Version: 1.06|Prüfwert: 0x" "ja_JP.UTF-8|ファームウェア版: 1.06|チェック値: 0x" \
            "fr_FR.UTF-8|Firmware Version: 1.06|Check value: 0x"; do
  IFS='|' read -r locale version check <<<"$case"
  # Wine's helpers keep a pipe open: output goes to a file only.
  LANG=$locale LC_ALL=$locale LANGUAGE= "$wine" "$exe" check "Z:${work//\//\\}\\demo.fw" </dev/null \
    >"$work/out.txt" 2>"$work/err.txt" || true
  said=$(tr -d '\r' <"$work/out.txt")
  if [[ "$said" != *"$version"* || "$said" != *"$check"* ]]; then
    echo "FAIL: $locale: expected \"$version\" and \"$check\", got:" >&2
    cat "$work/out.txt" "$work/err.txt" >&2
    failed=1
  fi
done
exit "$failed"
