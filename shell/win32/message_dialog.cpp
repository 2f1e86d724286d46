// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/message_dialog.h"

#include "shell/win32/window_placement.h"

// Builds the text as the dialog opens, empty without a builder, and keeps it in messageText for
// later reading.
bool MessageDialog::OnInitDialog() {
  TemplateDialog::OnInitDialog();
  messageText = build ? build() : std::string();
  SetItemText(res::kIdMessage, messageText);
  CenterThroughController(Handle());
  return true;
}
