#include "shell/not_found_dlg.h"

std::string CNotFoundDlg::BuildMessage() { return NotFoundMessage(); }
