// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/port_report.h"

#include "link/protocol.h"
#include "platform/port_problem.h"

namespace {

// A device that stops answering while open has gone away, whether the
// driver says EIO or that there is no such device any more.
bool GoneWhileOpen(SystemError error) {
  const PortProblem problem = ClassifyOpenError(error);
  return problem == PortProblem::Vanished || problem == PortProblem::NoDevice;
}

// "COM1 (/dev/ttyUSB0)", or "COM1" when nothing (or COM1 itself) is behind it.
std::string Label(const std::string& name, const PortDetails& details) {
  return details.device && *details.device != name ? name + " (" + *details.device + ")" : name;
}

}  // namespace

void PortReport::OpenFailed(const std::string& name, SystemError error) {
  for (const PortEvent& seen : events)
    if (seen.name == name && !seen.afterOpen) return;
  events.push_back(PortEvent{name, error, false});
}

void PortReport::DeviceFailed(const std::string& name, SystemError error) {
  if (!GoneWhileOpen(error)) return;  // a refused call on a working device is the link's business
  for (const PortEvent& seen : events)
    if (seen.name == name && seen.afterOpen) return;
  events.push_back(PortEvent{name, error, true});
}

const PortEvent* PortReport::Vanished() const {
  for (const PortEvent& event : events)
    if (event.afterOpen) return &event;
  return nullptr;
}

PortInspector SystemPortInspector() {
  return [](int n) { return InspectComPort(n, SystemPorts()); };
}

std::string NotFoundCauses(const PortReport& report, bool scanned, const PortInspector& inspect) {
  std::string text;
  bool denied = false;
  int absent = 0;
  for (const PortEvent& event : report.Events()) {
    const int number = ComPortNumber(event.name);
    const PortDetails details = inspect && number ? inspect(number) : PortDetails{};
    const std::string label = Label(event.name, details);
    if (event.afterOpen) {
      text += label + ": the device went away while the camera was being searched for (unplugged?).\n";
      continue;
    }
    switch (ClassifyOpenError(event.error)) {
      case PortProblem::None:
        break;
      case PortProblem::NoDevice:
        if (!details.device) {
          ++absent;
          if (!scanned)
            text += event.name + ": no such device (no serial port of this computer is " + event.name +
                    "; name one with --port DEVICE or JT605FW_" + event.name + ").\n";
        } else {
          text += label + ": no such device (is the adapter plugged in?).\n";
        }
        break;
      case PortProblem::InUse:
        if (details.holder)
          text += label + ": in use by " + HolderText(*details.holder) + ".\n";
        else
          text += label + ": in use by another program.\n";
        break;
      case PortProblem::NoPermission:
        text += "Permission denied opening " + label + ".\n";
        denied = true;
        break;
      case PortProblem::Vanished:
        text += label + ": the device does not answer (unplugged, or no hardware behind it).\n";
        break;
      case PortProblem::Other:
        text += label + ": cannot be opened (" + PortErrorText(event.error) + ").\n";
        break;
    }
  }
  if (scanned && text.empty() && absent == static_cast<int>(report.Events().size()) && absent > 0)
    text += "No serial port is present: COM1 to COM9 lead to no device.\n";
  if (denied) text += PortProblemAdvice(PortProblem::NoPermission);
  return text;
}

std::string VanishedCause(const PortReport& report, int blocksReported, const PortInspector& inspect) {
  const PortEvent* event = report.Vanished();
  if (!event) return {};
  const int number = ComPortNumber(event->name);
  const PortDetails details = inspect && number ? inspect(number) : PortDetails{};
  std::string when;
  if (blocksReported <= 0)
    when = "before the first block";
  else if (blocksReported > protocol::kFirmwareBlocks)
    when = "after the last block";
  else
    when = "at block " + std::to_string(blocksReported) + " of " + std::to_string(protocol::kFirmwareBlocks);
  return Label(event->name, details) + " went away during the update, " + when +
         " (the cable or adapter was unplugged, or the camera switched off).\n"
         "Connect it again, then follow the RETRY PROCEDURE in the camera's ReadMe file.\n";
}
