// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "shell/message_dlg.h"

// Reports a successful update with the version of the file installed.
class CSuccessDlg : public CMessageDlg {
 public:
  explicit CSuccessDlg(QWidget* parent = nullptr) : CMessageDlg(res::kSuccessDialog, parent) {}

 protected:
  std::string BuildMessage() override;
};
