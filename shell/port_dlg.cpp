// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/port_dlg.h"

#include "link/protocol.h"
#include "shell/port_description.h"
#include "shell/widget_placement.h"
#include "workflow/update_controller.h"

// DescribeComPort is the default; SetPortDescriber can replace it, and an empty describer leaves
// the tooltips as they are.
CPortDlg::CPortDlg(QWidget* parent) : TemplateDialog(res::kPortDialog, parent), describer_(DescribeComPort) {}

bool CPortDlg::OnInitDialog() {
  TemplateDialog::OnInitDialog();
  CheckRadioButton(res::kIdPortAuto, res::kIdPortCom9, res::kIdPortAuto);
  DescribePorts();
  CenterThroughController(this);
  return true;
}

void CPortDlg::DescribePorts() {
  if (!describer_) return;
  // Devices come and go between showings, so they are looked up each time.
  for (int n = protocol::kFirstPort; n <= protocol::kLastPort; ++n) {
    // Button ids run on from AUTO, so kIdPortAuto + 3 is COM3; OnOK relies on the same order to
    // turn the id back into 3.
    if (QWidget* button = GetDlgItem(res::kIdPortAuto + n)) {
      button->setToolTip(QString::fromStdString(describer_(n)));
    }
  }
}

void CPortDlg::OnOK() {
  const int id = GetCheckedRadioButton(res::kIdPortAuto, res::kIdPortCom9);
  // With no button checked (id 0) the earlier portIndex stays.
  if (id != 0) portIndex = static_cast<int16_t>(id - res::kIdPortAuto);
  if (theController != nullptr) theController->SetStatus(StatusSearching);
  TemplateDialog::OnOK();
}
