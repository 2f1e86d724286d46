// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <functional>
#include <string>

#include "shell/win32/template_dialog.h"

// A dialog of the run that shows one message in static control 100, built
// afresh each time it is shown, and is centred over the main view.
class MessageDialog : public TemplateDialog {
 public:
  using MessageBuilder = std::function<std::string()>;
  MessageDialog(int templateId, MessageBuilder build) : TemplateDialog(templateId), build(std::move(build)) {}

  std::string messageText;

 protected:
  bool OnInitDialog() override;

 private:
  MessageBuilder build;
};
