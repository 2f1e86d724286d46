// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/cancel_dlg.h"

// Supplies the cancel dialog's text, translated anew on each call.
std::string CCancelDlg::BuildMessage() { return CancelMessage(); }
