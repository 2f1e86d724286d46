#include "shell/update_failed_dlg.h"

std::string CUpdateFailedDlg::BuildMessage() { return UpdateFailedMessage(); }
