#include "shell/cancel_dlg.h"

#include "res/string_table.h"

std::string CCancelDlg::BuildMessage() {
  return LoadString(strings::kSelectionCanceled);
}
