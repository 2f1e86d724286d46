// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "shell/template_dialog.h"

// The port choice: AUTO or COM1 to COM9. AUTO is selected afresh each time the
// dialog is shown; OK stores the choice and shows the searching status before
// the dialog closes.
class CPortDlg : public TemplateDialog {
  Q_OBJECT

 public:
  explicit CPortDlg(QWidget* parent = nullptr);

  // 0 = AUTO, 1 to 9 = COM1 to COM9.
  int16_t portIndex = 0;

  // What the tooltip of COMn says about the device behind it.
  using PortDescriber = std::function<std::string(int comNumber)>;
  void SetPortDescriber(PortDescriber describer) { describer_ = std::move(describer); }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void DescribePorts();

  PortDescriber describer_;
};
