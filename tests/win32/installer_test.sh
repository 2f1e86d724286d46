#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The installer under Wine: installs silently into a folder of its own, the
# installed jt605fw-cli.exe checks a demo file exactly as the Linux program
# does, the Start-menu entries are there, and the uninstaller removes it all.
#   installer_test.sh INSTALLER JT605SIM LINUX-JT605FW-CLI WORK-DIR
set -euo pipefail
installer=$1 sim=$2 linux_cli=$3 work=$4
wine=${JT605FW_WINE:-wine}
: "${WINEPREFIX:?the Wine prefix of the tests}"
target='C:\jt605fw-installer-test'
installed=$WINEPREFIX/drive_c/jt605fw-installer-test
fail() { echo "installer test: $*" >&2; exit 1; }

rm -rf "$installed" "$work"
mkdir -p "$work"
"$wine" "$installer" /S "/D=$target" </dev/null || fail "the installer failed ($?)"
for f in jt605fw-cli.exe ReadMe.txt COPYING.txt ThirdPartyNotices.txt uninstall.exe; do
  [[ -f $installed/$f ]] || fail "$f was not installed"
done
menu=$(find "$WINEPREFIX/drive_c/users" -type d -path '*Start Menu/Programs/jt605fw' | head -n 1)
[[ -n $menu && -f "$menu/Uninstall jt605fw.lnk" && -f "$menu/jt605fw-cli (Command Prompt).lnk" ]] ||
  fail "no Start-menu entries"

demo=$work/demo.fw
"$sim" --write-demo-firmware "$demo" --version 1.06 >/dev/null
expected=$("$linux_cli" check "$demo")
got=$("$wine" "$installed/jt605fw-cli.exe" check "$demo" </dev/null | tr -d '\r')
[[ $got == "$expected" ]] || fail "check printed \"$got\", expected \"$expected\""
[[ $got == *"Firmware Version: 1.06"* ]] || fail "no version in \"$got\""

# _?= runs the uninstaller in place, so it has finished when wine returns.
"$wine" "$installed/uninstall.exe" /S "_?=$target" </dev/null || fail "the uninstaller failed ($?)"
[[ ! -e $installed/jt605fw-cli.exe ]] || fail "the uninstaller left the program"
for f in COPYING.txt ThirdPartyNotices.txt; do
  [[ ! -e $installed/$f ]] || fail "the uninstaller left $f"
done
[[ ! -e $menu ]] || fail "the uninstaller left the Start-menu entries"
rm -rf "$installed" "$work"
echo "installer test: installed, checked, uninstalled"
