// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "shell/message_dlg.h"

// Reports a failed download; its one button "Quit" is command 1.
class CUpdateFailedDlg : public CMessageDlg {
 public:
  explicit CUpdateFailedDlg(QWidget* parent = nullptr) : CMessageDlg(res::kUpdateFailedDialog, parent) {}

 protected:
  std::string BuildMessage() override;
};
