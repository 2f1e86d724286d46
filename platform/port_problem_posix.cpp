// SPDX-License-Identifier: GPL-2.0-or-later
// The port problems on POSIX: the advice for a device this user may not open.
// No call here gives a Windows code; should one arrive, it is only named.
#include "platform/port_problem.h"

PortProblem ClassifyWindowsCode(uint32_t) { return PortProblem::Other; }

std::string WindowsCodeText(uint32_t code) { return SystemErrorLabel(SystemError::Windows(code)); }

std::string PortProblemAdvice(PortProblem problem, TextTranslation tr) {
  if (problem != PortProblem::NoPermission) return {};
  return tr(N_("To use the serial port, add yourself to the dialout group\n"
         "  (sudo usermod -aG dialout $USER, then log out and in again),\n"
         "or add a udev rule that gives your user access to the device.\n"));
}
