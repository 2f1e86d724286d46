// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/message_dlg.h"

#include "shell/widget_placement.h"

// Asks the derived class for its text at each showing, so a reused dialog shows a current message.
bool CMessageDlg::OnInitDialog() {
  TemplateDialog::OnInitDialog();
  messageText = BuildMessage();
  SetDlgItemText(res::kIdMessage, messageText);
  CenterThroughController(this);
  return true;
}
