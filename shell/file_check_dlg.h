// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "shell/message_dlg.h"

// Continue/Quit about the chosen file: variant 0 the file is wrong, 1 it holds
// the version the camera already has.
class CFileCheckDlg : public CMessageDlg {
 public:
  explicit CFileCheckDlg(QWidget* parent = nullptr) : CMessageDlg(res::kFileCheckDialog, parent) {}

  int16_t variant = 0;

 protected:
  std::string BuildMessage() override;
};
