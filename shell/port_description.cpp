// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/port_description.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "res/catalogue.h"
#include "platform/port_inventory.h"

namespace {

// "minicom, pid 1234": inside the tooltip's parentheses.
std::string Holder(const PortDetails& port) {
  // The port can be held without a known holder, so the phrase still has to read well after
  // "locked by" or "in use by".
  if (!port.holder) return res::Tr("another program");
  const std::string pid = res::Filled(res::Tr("pid %s"), {std::to_string(port.holder->pid)});
  // A holder with an empty program name is shown by its pid alone, without a leading comma.
  return port.holder->program.empty() ? pid : port.holder->program + ", " + pid;
}

}  // namespace

std::string DescribeComPort(int comNumber) {
  const std::string name = "COM" + std::to_string(comNumber);
  const PortDetails port = InspectComPort(comNumber, SystemPorts());
  // Must come before the dereference below: `device` is empty when COMn stands for nothing.
  if (!port.device) return name + ": " + res::Tr("no serial device present");
  const std::string& device = *port.device;
  // Returns before the link test, so a missing device is named without a target.
  if (port.state == PortState::Missing) return name + ": " + device + " (" + res::Tr("not present") + ")";
  std::string text = name + ": " + device;
  // A link (such as the demo camera's or a by-id name) is named with where it leads.
  std::error_code error;
  // With the `error` argument a failed lookup throws nothing and counts as no link.
  if (std::filesystem::is_symlink(device, error)) text += " -> " + port.resolved;
  switch (port.state) {
    case PortState::Locked: return text + " (" + res::Tr("locked by") + " " + Holder(port) + ")";
    case PortState::InUse: return text + " (" + res::Tr("in use by") + " " + Holder(port) + ")";
    case PortState::NoPermission: return text + " (" + res::Tr("no permission: dialout group") + ")";
    // Other states add no remark: "COM3: /dev/ttyUSB0".
    default: return text;
  }
}
