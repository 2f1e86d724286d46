// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string>

#include "shell/core/message_text.h"
#include "shell/template_dialog.h"

// A dialog of the run that shows one message in static control 100 and is
// centred over the main view each time it is shown.
class CMessageDlg : public TemplateDialog {
  Q_OBJECT

 public:
  explicit CMessageDlg(int templateId, QWidget* parent = nullptr) : TemplateDialog(templateId, parent) {}

  std::string messageText;

 protected:
  bool OnInitDialog() override;
  // The text for this showing.
  virtual std::string BuildMessage() = 0;
};
