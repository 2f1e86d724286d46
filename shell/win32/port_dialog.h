// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "shell/win32/template_dialog.h"

// The port choice: AUTO or COM1 to COM9. AUTO is selected afresh each time the
// dialog is shown; OK stores the choice and shows the searching status before
// the dialog closes.
class PortDialog : public TemplateDialog {
 public:
  // What the tooltip of COMn says about the port behind it.
  using PortDescriber = std::function<std::string(int comNumber)>;
  explicit PortDialog(PortDescriber describer = nullptr);

  // 0 = AUTO, 1 to 9 = COM1 to COM9.
  int16_t portIndex = 0;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  // Ports come and go between showings, so they are looked up each time.
  void DescribePorts();

  PortDescriber describer;
};
