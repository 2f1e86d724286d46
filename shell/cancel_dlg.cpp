#include "shell/cancel_dlg.h"

std::string CCancelDlg::BuildMessage() { return CancelMessage(); }
