#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The PO files checked with gettext's tools: the template holds exactly the
# texts the sources hand to the catalogue (po/update.sh remakes it), and each
# translation is complete: every text translated, none fuzzy or left over,
# printf directives and keyboard shortcuts as in the English.
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# The '\r' of the camera's own text makes xgettext warn: it is kept on purpose.
po/update.sh --print 2>/dev/null | sed '1i msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\n"\n' >"$work/sources.pot"
msgcmp --use-untranslated po/jt605fw.pot "$work/sources.pot" 2>"$work/err" ||
  fail "texts of the sources missing from po/jt605fw.pot (run po/update.sh): $(cat "$work/err")"
msgcmp --use-untranslated "$work/sources.pot" po/jt605fw.pot 2>"$work/err" ||
  fail "po/jt605fw.pot holds texts no source has (run po/update.sh): $(cat "$work/err")"

for po in po/*.po; do
  msgcmp "$po" po/jt605fw.pot 2>"$work/err" || fail "$po lacks translations: $(cat "$work/err")"
  msgcmp --use-untranslated po/jt605fw.pot "$po" 2>"$work/err" || fail "$po has texts the template lacks: $(cat "$work/err")"
  for kind in only-fuzzy untranslated only-obsolete; do
    left=$(msgattrib --"$kind" --no-wrap "$po" | grep -c '^msgid' || true)
    [[ "$left" == 0 ]] || fail "$po: $left ${kind#only-} entries"
  done
  msgfmt --check --check-accelerators='&' -o /dev/null "$po" 2>"$work/err" || fail "$po: $(cat "$work/err")"
done
exit "$failed"
