// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <windows.h>

#include <string>

// The common file-open dialog of the run: existing files only, one file type
// shown as `description` and matching `pattern`, centred over the main view.
// The folder is JT605FW_DEMO_DIR when set, else the current one. Returns 1
// with the full path (UTF-8) in `path`, 2 when cancelled, 3 when the dialog
// failed.
int ChooseFileToOpen(HWND owner, const std::string& description, const std::string& pattern,
                     const std::string& initialName, std::string& path);
