// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/port_dialog.h"

#include "shell/win32/window_placement.h"
#include "workflow/update_controller.h"

// Turns the radio buttons of the port dialog into a port index. Both the tooltips and the stored
// choice rely on the button ids running without a gap from AUTO to COM9.
PortDialog::PortDialog(PortDescriber describer) : TemplateDialog(res::kPortDialog), describer(std::move(describer)) {}

bool PortDialog::OnInitDialog() {
  TemplateDialog::OnInitDialog();
  CheckRadioButton(res::kIdPortAuto, res::kIdPortCom9, res::kIdPortAuto);
  DescribePorts();
  CenterThroughController(Handle());
  return true;
}

void PortDialog::DescribePorts() {
  if (!describer) return;
  constexpr int kComSlots = 9;
  for (int n = 1; n <= kComSlots; ++n) SetItemTooltip(res::kIdPortAuto + n, describer(n));
}

void PortDialog::OnOK() {
  const int id = GetCheckedRadioButton(res::kIdPortAuto, res::kIdPortCom9);
  // The button three ids after AUTO gives 3, so COM3; with no button checked the earlier index
  // stays.
  if (id != 0) portIndex = static_cast<int16_t>(id - res::kIdPortAuto);
  if (theController != nullptr) theController->SetStatus(StatusSearching);
  TemplateDialog::OnOK();
}
