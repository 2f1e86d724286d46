# SPDX-License-Identifier: GPL-2.0-or-later
# Read by ctest before it runs any test here: the tests expect the programs'
# English texts, so the developer's own language settings must not reach them.
# The tests of other languages set the language themselves.
foreach(name LANGUAGE LC_ALL LC_MESSAGES)
  unset(ENV{${name}})
endforeach()
set(ENV{LANG} "C.UTF-8")
