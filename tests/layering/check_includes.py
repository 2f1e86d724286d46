#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Checks the #include lines of every source folder against the layering.

Dependencies point down: link -> camera -> workflow -> the two desktop
programs and the terminal program; platform/ holds each system's calls, res/
the resources, sim/ the simulated camera, which shares nothing with the host.
A GUI toolkit appears only in the desktop programs, the Win32 API only in the
Windows folders, the JSON library only where JSON is written or read. The
table below is the whole rule; docs/design.md explains it.

  check_includes.py [ROOT]     check the tree at ROOT (default: the project)
  check_includes.py --self-test
"""
import os
import re
import sys
import tempfile

# Project folders. A file belongs to the longest folder that starts its
# path; an include names the folder of the header it wants.
FOLDERS = [
    "link", "camera", "workflow", "res", "platform", "platform/win32",
    "shell", "shell/core", "shell/win32", "cli", "sim", "tests", "bench", "fuzz",
]
EVERYTHING = set(FOLDERS)

# Kinds of <...> header: "std" the C++ standard library, "qt" Qt, "windows"
# the Win32 API, "json" nlohmann-json, "system" everything else (POSIX,
# Linux, GoogleTest).
# folder: (project folders it may include, header kinds it may include)
ALLOWED = {
    "link":           ({"link"}, {"std"}),
    "camera":         ({"camera", "link"}, {"std"}),
    # The history's records are JSON lines: the one library besides the
    # standard one (workflow/json_line.h holds the project's rules for it).
    "workflow":       ({"workflow", "camera", "link", "res"}, {"std", "json"}),
    "res":            ({"res"}, {"std"}),
    # The system's side of the interfaces that link/ and workflow/ declare
    # (the serial port, the history file).
    "platform":       ({"platform", "link", "workflow"}, {"std", "system"}),
    "platform/win32": ({"platform/win32", "platform", "link", "workflow"}, {"std", "system", "windows"}),
    "shell/core":     ({"shell/core", "workflow", "camera", "link", "res"}, {"std"}),
    "shell":          ({"shell", "shell/core", "workflow", "camera", "link", "res", "platform"},
                       {"std", "system", "qt"}),
    "shell/win32":    ({"shell/win32", "shell/core", "workflow", "camera", "link", "res",
                        "platform", "platform/win32"}, {"std", "system", "windows"}),
    "cli":            ({"cli", "workflow", "camera", "link", "res", "platform", "platform/win32"},
                       {"std", "system", "json"}),
    "sim":            ({"sim"}, {"std", "system", "json"}),
    "tests":          (EVERYTHING, {"std", "system", "windows", "json"}),
    "tests/shell":    (EVERYTHING, {"std", "system", "qt", "json"}),
    "bench":          (EVERYTHING, {"std", "system", "qt", "windows", "json"}),
    "fuzz":           (EVERYTHING, {"std", "system"}),
}
# Per-system files of the terminal program may call the Win32 API.
WIN32_FILE = re.compile(r"_win32\.(cpp|h)$")

STD_HEADERS = set("""
algorithm any array atomic bit bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes
climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal
cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution
expected filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd
iostream istream iterator latch limits list locale map memory memory_resource mutex new numbers
numeric optional ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex
source_location span sstream stack stdexcept stop_token streambuf string string_view syncstream
system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray
variant vector version
""".split())
WINDOWS_HEADERS = set("""
windows.h winbase.h windef.h winuser.h wingdi.h winerror.h winnt.h winioctl.h winreg.h commctrl.h
commdlg.h mmsystem.h timeapi.h shellapi.h shlobj.h shlwapi.h setupapi.h devguid.h objbase.h tchar.h
objidl.h ole2.h uxtheme.h dwmapi.h dbt.h initguid.h cfgmgr32.h ntddser.h winsock2.h ws2tcpip.h
bcrypt.h
""".split())
QT_HEADER = re.compile(r"^(Q[A-Za-z]\w*(/.*)?|q\w+\.h)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE = re.compile(r"\.(h|hpp|c|cc|cpp)$")
SKIPPED_TOP = re.compile(r"^(\..*|build.*|docs|scripts|cmake|packaging)$")


def folder_of(path, candidates):
    """The longest of `candidates` that starts `path` (a/b/c.h), or None."""
    best = None
    for folder in candidates:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def header_kind(name):
    if name in STD_HEADERS:
        return "std"
    if name.startswith("nlohmann/"):
        return "json"
    if name.lower() in WINDOWS_HEADERS:
        return "windows"
    if QT_HEADER.match(name):
        return "qt"
    return "system"


def check_file(rel, text):
    """Problems of one file, as "file:line: ..." lines."""
    home = folder_of(rel, ALLOWED)
    if home is None:
        return [f"{rel}: no layering rule for its folder; add the folder to ALLOWED in "
                f"tests/layering/check_includes.py"]
    folders, kinds = ALLOWED[home]
    if home == "cli" and WIN32_FILE.search(rel):
        kinds = kinds | {"windows"}
    problems = []
    for number, line in enumerate(text.splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        quote, name = match.groups()
        if quote == '"':
            # Project headers are named from the top: "link/clock.h".
            target = folder_of(name, FOLDERS)
            if target is None:
                problems.append(f"{rel}:{number}: \"{name}\" does not name its folder "
                                f"(expected \"<folder>/...\")")
            elif target not in folders:
                problems.append(f"{rel}:{number}: {home}/ may not include {target}/ "
                                f"(\"{name}\"); {home}/ may use: {', '.join(sorted(folders))}")
        else:
            kind = header_kind(name)
            if kind not in kinds:
                problems.append(f"{rel}:{number}: {home}/ may not include <{name}> ({kind} header); "
                                f"{home}/ may use: {', '.join(sorted(kinds))} headers")
    return problems


def check_tree(root):
    problems = []
    for top in sorted(os.listdir(root)):
        if SKIPPED_TOP.match(top) or not os.path.isdir(os.path.join(root, top)):
            continue
        for directory, subdirs, files in os.walk(os.path.join(root, top)):
            subdirs.sort()
            for name in sorted(files):
                if not SOURCE.search(name):
                    continue
                path = os.path.join(directory, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as source:
                    problems += check_file(rel, source.read())
    return problems


# Verdicts the table must give: (file, include line, allowed?).
SELF_TEST_CASES = [
    ("camera/download.cpp", '#include "link/packet_link.h"', True),
    ("link/packet_link.h", '#include "camera/camera_link.h"', False),
    ("camera/status_query.cpp", '#include "workflow/update_controller.h"', False),
    ("workflow/run_update.cpp", '#include "platform/tracing_backend.h"', False),
    ("workflow/run_update.cpp", '#include "res/string_table.h"', True),
    ("link/clock.cpp", "#include <unistd.h>", False),
    ("sim/camera_model.h", '#include "link/protocol.h"', False),
    ("sim/pty_camera.cpp", "#include <pty.h>", True),
    ("cli/commands.cpp", '#include "shell/progress_window.h"', False),
    ("cli/main.cpp", "#include <windows.h>", False),
    ("cli/console_win32.cpp", "#include <windows.h>", True),
    ("shell/core/progress_picture.cpp", "#include <QImage>", False),
    ("shell/core/progress_picture.cpp", "#include <QtWidgets>", False),
    ("shell/core/progress_picture.cpp", "#include <QtCore/qglobal.h>", False),
    ("shell/core/progress_picture.cpp", "#include <vector>", True),
    ("shell/core/progress_picture.cpp", '#include "platform/com_port_names.h"', False),
    ("shell/core/progress_picture.cpp", '#include "shell/progress_window.h"', False),
    ("shell/progress_window.cpp", '#include "shell/core/progress_picture.h"', True),
    ("shell/progress_window.cpp", "#include <QPainter>", True),
    ("shell/progress_window.cpp", "#include <windows.h>", False),
    ("shell/win32/main_window.cpp", "#include <windows.h>", True),
    ("shell/win32/main_window.cpp", '#include "shell/qt_picture.h"', False),
    ("shell/win32/main_window.cpp", '#include "shell/core/background_nest.h"', True),
    ("shell/win32/main_window.cpp", "#include <commctrl.h>", True),
    ("shell/win32/main_window.cpp", "#include <QWidget>", False),
    ("sim/pty_camera.cpp", "#include <windows.h>", False),
    ("sim/pty_camera.cpp", "#include <QString>", False),
    ("platform/win32/win32_serial_backend.cpp", "#include <windows.h>", True),
    ("platform/termios_device.cpp", "#include <windows.h>", False),
    ("platform/termios_device.cpp", '#include "platform/win32/port_problem_win32.h"', False),
    ("workflow/firmware_check.cpp", "#include <nettle/sha2.h>", False),
    ("platform/sha256_nettle.cpp", "#include <nettle/sha2.h>", True),
    ("platform/sha256_nettle.cpp", "#include <bcrypt.h>", False),
    ("res/string_table.cpp", '#include "workflow/ui_types.h"', False),
    ("tests/camera/download_test.cpp", '#include "sim/camera_model.h"', True),
    ("tests/camera/download_test.cpp", "#include <QWidget>", False),
    ("tests/shell/dialogs_test.cpp", "#include <QWidget>", True),
    ("bench/desktop_run.cpp", '#include "shell/main_frame.h"', True),
    ("link/clock.h", '#include "clock_detail.h"', False),
    ("workflow/json_line.cpp", "#include <nlohmann/json.hpp>", True),
    ("workflow/update_history.h", "#include <nlohmann/json_fwd.hpp>", True),
    ("sim/sim_record.cpp", "#include <nlohmann/json.hpp>", True),
    ("camera/status_query.cpp", "#include <nlohmann/json.hpp>", False),
    ("link/clock.cpp", "#include <nlohmann/json.hpp>", False),
    ("shell/core/progress_picture.cpp", "#include <nlohmann/json.hpp>", False),
    ("platform/posix_history_store.cpp", "#include <nlohmann/json.hpp>", False),
    ("shell/progress_window.cpp", "#include <nlohmann/json.hpp>", False),
    ("tools/thing.cpp", "#include <string>", False),
]


def self_test():
    failures = 0
    for rel, line, allowed in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as root:
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path))
            with open(path, "w") as source:
                source.write("// case\n" + line + "\n")
            problems = check_tree(root)
        if (not problems) != allowed:
            failures += 1
            print(f"FAIL: {rel}: {line}: expected {'allowed' if allowed else 'refused'}, got "
                  f"{'refused: ' + problems[0] if problems else 'allowed'}")
    print(f"{len(SELF_TEST_CASES) - failures} of {len(SELF_TEST_CASES)} verdicts right")
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    problems = check_tree(os.path.abspath(root))
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) break the layering")
        return 1
    print("every include points down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
