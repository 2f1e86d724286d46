// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/not_found_dlg.h"

// Takes nothing from the dialog's own state: the text comes whole from NotFoundMessage.
std::string CNotFoundDlg::BuildMessage() { return NotFoundMessage(); }
