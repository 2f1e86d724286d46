// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "shell/message_dlg.h"

// Reports that no camera answered; its one button "Exit" is command 1.
class CNotFoundDlg : public CMessageDlg {
 public:
  explicit CNotFoundDlg(QWidget* parent = nullptr) : CMessageDlg(res::kNotFoundDialog, parent) {}

 protected:
  std::string BuildMessage() override;
};
