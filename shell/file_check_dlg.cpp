#include "shell/file_check_dlg.h"

#include "res/string_table.h"

std::string CFileCheckDlg::BuildMessage() {
  switch (variant) {
    case 0:
      return LoadString(strings::kFileWrong);
    case 1:
      return LoadString(strings::kFirmwareMatches);
    default:
      return {};
  }
}
