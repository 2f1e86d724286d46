#include "shell/not_found_dlg.h"

#include "res/string_table.h"

std::string CNotFoundDlg::BuildMessage() {
  return FormatCharacters(LoadString(strings::kCameraNotFound), nullptr, 0, 150);
}
