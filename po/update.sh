#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Remakes po/jt605fw.pot from the texts the sources pass to res::Tr or mark
# with N_, and merges it into every translation (new texts arrive there
# untranslated, changed ones fuzzy, for the translator to finish).
#   po/update.sh            update po/jt605fw.pot and po/*.po
#   po/update.sh --print    write the template that the sources give to stdout
set -euo pipefail
cd "$(dirname "$0")/.."
sources=$(git ls-files 'res/*.cpp' 'res/*.h' 'workflow/*.cpp' 'shell/*.cpp' 'shell/core/*.cpp' \
  'shell/win32/*.cpp' 'cli/*.cpp' 'cli/*.h' 'platform/*.cpp' 'platform/win32/*.cpp' | sort)
extract() {
  # shellcheck disable=SC2086
  xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=Tr --keyword=N_ \
    --add-comments=TRANSLATORS: --package-name=jt605fw --msgid-bugs-address=https://github.com/jt605fw/jt605fw/issues \
    --no-wrap --sort-output --add-location=file --omit-header --output=- $sources
}
if [[ "${1:-}" == --print ]]; then extract; exit 0; fi
{
  cat <<'HEADER'
# The texts of jt605fw, jt605fw.exe and jt605fw-cli, in English.
# SPDX-License-Identifier: GPL-2.0-or-later
#
msgid ""
msgstr ""
"Project-Id-Version: jt605fw\n"
"MIME-Version: 1.0\n"
"Content-Type: text/plain; charset=UTF-8\n"
"Content-Transfer-Encoding: 8bit\n"

HEADER
  extract
} > po/jt605fw.pot
for po in po/*.po; do
  msgmerge --quiet --update --backup=none --no-wrap --sort-output "$po" po/jt605fw.pot
done
