#include "shell/file_check_dlg.h"

std::string CFileCheckDlg::BuildMessage() { return FileCheckMessage(variant); }
