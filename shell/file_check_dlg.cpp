// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/file_check_dlg.h"

// Reads variant at the call, so set it beforehand.
std::string CFileCheckDlg::BuildMessage() { return FileCheckMessage(variant); }
