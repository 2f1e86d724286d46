// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/line_watch.h"

#include "platform/com_port_names.h"
#include "platform/port_problem.h"
#include "platform/tty_driver_name.h"

namespace {

// "COM1 (/dev/ttyUSB0, driver pl2303)", as much of it as is known.
std::string PortText(const std::string& port) {
  std::string device;
  // ComPortNumber gives 0 for a port without a COM number; device then stays empty and the port is
  // shown as given.
  if (const int number = ComPortNumber(port)) device = ResolveComPort(number).value_or("");
  if (device.empty() || device == port) return port;
  const std::string driver = TtyDriverName(device);
  return port + " (" + device + (driver.empty() ? "" : ", driver " + driver) + ")";
}

}  // namespace

std::string LineNotes::Explanation() const {
  std::string text;
  std::vector<std::string> named;
  for (const RefusedBreak& refused : refusedBreaks) {
    // Only the first refusal of each port is told, in the order they were noted: two on COM1 and
    // one on COM2 give two findings, with COM1's first error.
    bool seen = false;
    for (const std::string& port : named) seen = seen || port == refused.port;
    if (seen) continue;
    named.push_back(refused.port);
    text += PortText(refused.port) + " could not send a break (" + PortErrorText(refused.error) +
            "), so a camera left at another speed could not be reset to 9600 bit/s.\n"
            "Use an adapter whose driver sends breaks, or switch the camera off and on before trying again.\n";
  }
  // The map holds one count per port and is walked in the order of the port names, after the
  // refused breaks.
  for (const auto& [port, frames] : frameErrors) {
    text += PortText(port) + " received " + std::to_string(frames) +
            " bytes with framing errors: the line speed does not match the camera's.\n";
  }
  return text;
}
