// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/success_dlg.h"

#include "workflow/update_controller.h"

// Builds the text from the controller's fileVersion, or from null without a controller.
std::string CSuccessDlg::BuildMessage() {
  return SuccessMessage(theController != nullptr ? theController->fileVersion : nullptr);
}
