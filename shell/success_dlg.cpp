#include "shell/success_dlg.h"

#include "res/string_table.h"
#include "workflow/update_controller.h"

std::string CSuccessDlg::BuildMessage() {
  // The second to fourth version characters of the file, as in 1.02.
  static constexpr size_t kBufferSize = 150;
  const char* version = theController != nullptr ? theController->fileVersion + 1 : "\0\0\0";
  return FormatCharacters(LoadString(strings::kInstalled), version, 3, kBufferSize);
}
