#include "shell/update_failed_dlg.h"

#include "res/string_table.h"

std::string CUpdateFailedDlg::BuildMessage() {
  return FormatCharacters(LoadString(strings::kUpdateFailed), nullptr, 0, 150);
}
