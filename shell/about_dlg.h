// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "shell/template_dialog.h"

// The About box: template 100 as it is, not centred by the controller.
class CAboutDlg : public TemplateDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr) : TemplateDialog(res::kAboutDialog, parent) {}
};
