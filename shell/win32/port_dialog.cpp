#include "shell/win32/port_dialog.h"

#include "shell/win32/window_placement.h"
#include "workflow/update_controller.h"

PortDialog::PortDialog() : TemplateDialog(res::kPortDialog) {}

bool PortDialog::OnInitDialog() {
  TemplateDialog::OnInitDialog();
  CheckRadioButton(res::kIdPortAuto, res::kIdPortCom9, res::kIdPortAuto);
  CenterThroughController(Handle());
  return true;
}

void PortDialog::OnOK() {
  const int id = GetCheckedRadioButton(res::kIdPortAuto, res::kIdPortCom9);
  if (id != 0) portIndex = static_cast<int16_t>(id - res::kIdPortAuto);
  if (theController != nullptr) theController->SetStatus(StatusSearching);
  TemplateDialog::OnOK();
}
