// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/port_description.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/port_inventory.h"

namespace {

// "minicom, pid 1234": inside the tooltip's parentheses.
std::string Holder(const PortDetails& port) {
  if (!port.holder) return "another program";
  const std::string pid = "pid " + std::to_string(port.holder->pid);
  return port.holder->program.empty() ? pid : port.holder->program + ", " + pid;
}

}  // namespace

std::string DescribeComPort(int comNumber) {
  const std::string name = "COM" + std::to_string(comNumber);
  const PortDetails port = InspectComPort(comNumber, SystemPorts());
  if (!port.device) return name + ": no serial device present";
  const std::string& device = *port.device;
  if (port.state == PortState::Missing) return name + ": " + device + " (not present)";
  std::string text = name + ": " + device;
  // A link (such as the demo camera's or a by-id name) is named with where it leads.
  std::error_code error;
  if (std::filesystem::is_symlink(device, error)) text += " -> " + port.resolved;
  switch (port.state) {
    case PortState::Locked: return text + " (locked by " + Holder(port) + ")";
    case PortState::InUse: return text + " (in use by " + Holder(port) + ")";
    case PortState::NoPermission: return text + " (no permission: dialout group)";
    default: return text;
  }
}
