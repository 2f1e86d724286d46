// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/update_failed_dlg.h"

// Supplies the dialog's text from UpdateFailedMessage(), using no state of its own.
std::string CUpdateFailedDlg::BuildMessage() { return UpdateFailedMessage(); }
