#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian package from a build tree and runs Debian's checkers on
# it: lintian, appstreamcli on the AppStream file, desktop-file-validate on
# the desktop file, and man on every manual page, each with warnings on.
# Any error or warning fails the test. Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# A group-writable umask, as many desktop users have: the package's folders
# must still be 0755.
umask 002
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
debs=("$work"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "expected one .deb, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

echo "== lintian"
# lintian warns when run as root and goes on; that line is not about the package.
# -I lists the informational tags too: the programs must carry Debian's
# hardening (checked calls, read-only relocations) and be stripped as
# Debian strips, which only those show.
if ! lintian -I --fail-on error,warning "$deb" >"$work/lintian.out" 2>"$work/lintian.err"; then
  fail "lintian"
fi
cat "$work/lintian.out"
grep -v 'running with root privileges is not recommended' "$work/lintian.err" || true
grep -qE '^[EW]: ' "$work/lintian.out" && fail "lintian reports errors or warnings"
grep -qE '^I: .* hardening-' "$work/lintian.out" && fail "the programs lack hardening"
grep -qE '^I: .* binary-has-unneeded-section' "$work/lintian.out" && fail "the programs are not stripped as Debian strips"

root=$work/root
dpkg-deb -x "$deb" "$root"
for path in \
  usr/bin/jt605fw usr/bin/jt605fw-cli usr/bin/jt605sim \
  usr/share/doc/jt605fw/copyright usr/share/doc/jt605fw/changelog.gz \
  usr/share/man/man1/jt605fw.1.gz usr/share/man/man1/jt605fw-cli.1.gz usr/share/man/man1/jt605sim.1.gz \
  usr/share/bash-completion/completions/jt605fw-cli usr/share/lintian/overrides/jt605fw \
  usr/share/metainfo/io.github.jt605fw.jt605fw.metainfo.xml \
  usr/share/applications/io.github.jt605fw.jt605fw.desktop \
  usr/share/icons/hicolor/32x32/apps/jt605fw.png usr/share/icons/hicolor/48x48/apps/jt605fw.png \
  usr/share/icons/hicolor/64x64/apps/jt605fw.png usr/share/icons/hicolor/128x128/apps/jt605fw.png \
  usr/share/icons/hicolor/scalable/apps/jt605fw.svg; do
  [[ -f $root/$path ]] || fail "the package lacks /$path"
done
# Each theme icon has the size its folder names; the scalable one is an SVG
# drawing (shapes, no embedded picture).
python3 - "$root/usr/share/icons/hicolor" <<'PY' || fail "icons"
import struct, sys, xml.etree.ElementTree as ET
base = sys.argv[1]
for size in (32, 48, 64, 128):
    path = f"{base}/{size}x{size}/apps/jt605fw.png"
    with open(path, "rb") as f:
        head = f.read(24)
    w, h = struct.unpack(">II", head[16:24])
    if head[:8] != b"\x89PNG\r\n\x1a\n" or (w, h) != (size, size):
        sys.exit(f"{path}: expected a {size}x{size} PNG, got {w}x{h}")
svg = ET.parse(f"{base}/scalable/apps/jt605fw.svg").getroot()
ns = "{http://www.w3.org/2000/svg}"
if svg.tag != ns + "svg" or not svg.findall(ns + "ellipse") or svg.findall(".//" + ns + "image"):
    sys.exit("jt605fw.svg: expected an SVG drawing of shapes")
PY
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
[[ $depends == *libqt6widgets6* && $depends == *libc6* ]] || fail "Depends lacks the Qt and C libraries"

echo "== appstreamcli validate"
if ! appstreamcli validate --no-net --pedantic --explain \
    "$root/usr/share/metainfo/io.github.jt605fw.jt605fw.metainfo.xml" >"$work/as.out" 2>&1; then
  fail "appstreamcli validate"
fi
cat "$work/as.out"
# Success is one line; any hint, warning or error is listed before it.
[[ $(grep -c . "$work/as.out") -eq 1 ]] || fail "appstreamcli has remarks"

echo "== desktop-file-validate"
if ! desktop-file-validate "$root/usr/share/applications/io.github.jt605fw.jt605fw.desktop" >"$work/dfv.out" 2>&1 ||
   [[ -s $work/dfv.out ]]; then
  cat "$work/dfv.out"
  fail "desktop-file-validate"
fi

echo "== man --warnings"
for page in "$root"/usr/share/man/man1/*.1.gz; do
  if ! MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" >/dev/null 2>"$work/man.err" || [[ -s $work/man.err ]]; then
    cat "$work/man.err"
    fail "man $(basename "$page")"
  fi
done

[[ $failed -eq 0 ]] && echo "all clean"
exit "$failed"
