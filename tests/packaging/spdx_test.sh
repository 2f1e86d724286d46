#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Every source file names its licence: the SPDX line within its first two
# lines (the second where the first is a #! line or similar). Files are the
# ones git tracks or would track (new files not yet added count too).
# Usage: spdx_test.sh SOURCE_DIR
set -euo pipefail
src=$1
cd "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files --cached --others --exclude-standard -z -- "$@"; }
else
  # A source tree without git: the same names, build trees left out.
  list() {
    find . \( -name 'build*' -o -name .git \) -prune -o -type f \
      \( -name '*.cpp' -o -name '*.h' -o -name CMakeLists.txt -o -name '*.cmake' -o -name '*.sh' \
         -o -name '*.py' -o -path ./.ci/run -o -name '*.in' -o -name '*.desktop' \
         -o -path ./debian/rules -o -path ./debian/control -o -path './debian/tests/*' \) -printf '%P\0'
  }
fi
missing=0
checked=0
while IFS= read -r -d '' file; do
  [[ -f $file ]] || continue  # removed but not yet committed
  checked=$((checked + 1))
  if ! head -n 2 -- "$file" | grep -q 'SPDX-License-Identifier: GPL-2.0-or-later'; then
    echo "$file: expected 'SPDX-License-Identifier: GPL-2.0-or-later' in its first two lines"
    missing=1
  fi
done < <(list '*.cpp' '*.h' '*CMakeLists.txt' '*.cmake' '*.sh' '*.py' '.ci/run' '*.in' '*.desktop' \
              debian/rules debian/control 'debian/tests/*')
[[ $checked -gt 0 ]] || { echo "no source files found under $src"; exit 1; }
exit "$missing"
