#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian source and binary packages with dpkg-buildpackage from a
# copy of the source tree (it writes into debian/ and the folder above), runs
# Debian's checkers on them: lintian on the .changes, appstreamcli on the
# AppStream file, desktop-file-validate on the desktop file, man on every
# manual page, each with warnings on; meanwhile the package's own tests
# (debian/tests) against its programs unpacked into a folder, as autopkgtest
# would run them on the installed package. Any error or warning fails it.
# Usage: package_test.sh SOURCE_DIR
# JT605FW_JOBS: build jobs (default: the CPUs there are).
set -euo pipefail
src=$(cd "$1" && pwd)
jobs=${JT605FW_JOBS:-$(nproc 2>/dev/null || echo 2)}
work=$(mktemp -d)
# (A run that stops early still waits for the package's tests it started.)
tests_pid=
trap '[[ -z $tests_pid ]] || wait "$tests_pid"; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The files git tracks or would track, as they are in the working tree.
tree=$work/src/jt605fw
mkdir -p "$tree"
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$src" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
      [[ -e $src/$file ]] && printf '%s\0' "$file"  # removed but not yet committed
    done | tar -C "$src" --null -T - -cf - | tar -C "$tree" -xf -
else
  tar -C "$src" --exclude='./build*' --exclude=./demo --exclude=./.git -cf - . | tar -C "$tree" -xf -
fi

# A group-writable umask, as many desktop users have: the package's folders
# must still be 0755. The build yields the CPU to tests beside it that keep
# the protocol's time.
umask 002
echo "== dpkg-buildpackage -us -uc -j$jobs"
SECONDS=0
if ! (cd "$tree" && nice -n 10 dpkg-buildpackage -us -uc -j"$jobs") >"$work/build.log" 2>&1; then
  tail -60 "$work/build.log"
  exit 1
fi
echo "built in $SECONDS s"
changes=("$work"/src/jt605fw_*.changes)
debs=("$work"/src/jt605fw_*.deb)
[[ ${#changes[@]} -eq 1 && -f ${changes[0]} ]] || { echo "expected one .changes, got: ${changes[*]}"; exit 1; }
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "expected one jt605fw .deb, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "packages: $(cd "$work/src" && echo *.deb *.dsc)"

root=$work/root
dpkg-deb -x "$deb" "$root"
# Every test debian/tests/control lists, as autopkgtest runs it: from the
# source tree, its own temporary folder, no input, and a failure on any
# output to standard error (none of them allows it). They run from here on,
# while Debian's checkers below look at the package (at low priority): the
# whole demo update mostly waits on the protocol's pace. Their results are
# read at the end.
mapfile -t tests < <(python3 - "$tree/debian/tests/control" <<'PY'
import sys
lines = [l for l in open(sys.argv[1]).read().splitlines() if not l.startswith("#")]
for stanza in "\n".join(lines).split("\n\n"):
    fields, key = {}, None
    for line in stanza.splitlines():
        if line[:1].isspace() and key:
            fields[key] += " " + line.strip()
        elif ":" in line:
            key, value = (part.strip() for part in line.split(":", 1))
            key = key.lower()
            fields[key] = value
    for unkept in ("restrictions", "test-command"):
        if unkept in fields:
            sys.exit(f"{unkept} is not run here: {fields[unkept]}")
    for name in fields.get("tests", "").replace(",", " ").split():
        print(name)
PY
)
[[ ${#tests[@]} -gt 0 ]] || fail "debian/tests/control lists no test"
run_package_tests() {
  for name in "${tests[@]}"; do
    mkdir -p "$work/autopkgtest/$name"
    status=0
    (cd "$tree" && AUTOPKGTEST_TMP=$work/autopkgtest/$name PATH="$root/usr/bin:$PATH" \
       "debian/tests/$name" </dev/null >"$work/$name.out" 2>"$work/$name.err") || status=$?
    echo "$status" >"$work/$name.status"
  done
}
run_package_tests &
tests_pid=$!

echo "== lintian"
# lintian warns when run as root and goes on; that line is not about the package.
# -I lists the informational tags too: the programs must carry Debian's
# hardening (checked calls, read-only relocations) and be stripped of the
# compiler's notes, which only those show.
if ! nice -n 10 lintian -I --fail-on error,warning "${changes[0]}" >"$work/lintian.out" 2>"$work/lintian.err"; then
  fail "lintian"
fi
cat "$work/lintian.out"
grep -v 'running with root privileges is not recommended' "$work/lintian.err" || true
grep -qE '^[EW]: ' "$work/lintian.out" && fail "lintian reports errors or warnings"
grep -qE '^I: .* hardening-' "$work/lintian.out" && fail "the programs lack hardening"
grep -qE '^I: .* binary-has-unneeded-section' "$work/lintian.out" && fail "the programs are not stripped as Debian strips"

for path in \
  usr/bin/jt605fw usr/bin/jt605fw-cli usr/bin/jt605sim \
  usr/share/doc/jt605fw/copyright usr/share/doc/jt605fw/changelog.gz \
  usr/share/man/man1/jt605fw.1.gz usr/share/man/man1/jt605fw-cli.1.gz usr/share/man/man1/jt605sim.1.gz \
  usr/share/bash-completion/completions/jt605fw-cli \
  usr/share/metainfo/io.github.jt605fw.jt605fw.metainfo.xml \
  usr/share/applications/io.github.jt605fw.jt605fw.desktop \
  usr/share/icons/hicolor/32x32/apps/jt605fw.png usr/share/icons/hicolor/48x48/apps/jt605fw.png \
  usr/share/icons/hicolor/64x64/apps/jt605fw.png usr/share/icons/hicolor/128x128/apps/jt605fw.png \
  usr/share/icons/hicolor/scalable/apps/jt605fw.svg; do
  [[ -f $root/$path ]] || fail "the package lacks /$path"
done
# Each theme icon has the size its folder names; the scalable one is an SVG
# drawing (shapes, no embedded picture). The package and the programs carry
# one version, the control file and the AppStream file one homepage.
python3 - "$root" "$(dpkg-deb -f "$deb" Version)" "$(dpkg-deb -f "$deb" Homepage)" \
  "$("$root/usr/bin/jt605fw-cli" --version)" <<'PY' || fail "icons, version or homepage"
import struct, sys, xml.etree.ElementTree as ET
root, version, homepage, cli_version = sys.argv[1:]
base = f"{root}/usr/share/icons/hicolor"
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
if cli_version != f"jt605fw-cli {version}":
    sys.exit(f"the package is version {version}, but jt605fw-cli --version says {cli_version!r}")
info = ET.parse(f"{root}/usr/share/metainfo/io.github.jt605fw.jt605fw.metainfo.xml").getroot()
releases = [r.get("version") for r in info.iter("release")]
if version not in releases:
    sys.exit(f"the package is version {version}, the AppStream releases are {releases}")
urls = [u.text for u in info.iter("url") if u.get("type") == "homepage"]
if urls != [homepage]:
    sys.exit(f"the control file's Homepage is {homepage}, the AppStream file's {urls}")
PY
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
[[ $depends == *libqt6widgets6* && $depends == *libc6* && $depends == *qt6-qpa-plugins* ]] ||
  fail "Depends lacks the Qt, window-system plugin or C libraries"
[[ $depends == *libnettle8* ]] || fail "Depends lacks libnettle8 (SHA-256 of firmware files)"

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

echo "== debian/tests against the unpacked programs"
wait "$tests_pid"
tests_pid=
for name in "${tests[@]}"; do
  status=$(cat "$work/$name.status" 2>/dev/null || echo "not run")
  cat "$work/$name.out" 2>/dev/null || true
  if [[ $status != 0 || -s $work/$name.err ]]; then
    cat "$work/$name.err"
    fail "debian/tests/$name (status $status)"
  fi
done

[[ $failed -eq 0 ]] && echo "all clean"
exit "$failed"
