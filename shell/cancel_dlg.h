// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "shell/message_dlg.h"

// Continue/Quit after the file choice was cancelled.
class CCancelDlg : public CMessageDlg {
 public:
  explicit CCancelDlg(QWidget* parent = nullptr) : CMessageDlg(res::kCancelDialog, parent) {}

 protected:
  std::string BuildMessage() override;
};
