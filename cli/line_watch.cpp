// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/line_watch.h"

#include "platform/com_port_names.h"
#include "platform/port_problem.h"
#include "platform/tty_driver_name.h"
#include "res/catalogue.h"

namespace {

// "COM1 (/dev/ttyUSB0, driver pl2303)", as much of it as is known.
std::string PortText(const std::string& port) {
  std::string device;
  if (const int number = ComPortNumber(port)) device = ResolveComPort(number).value_or("");
  if (device.empty() || device == port) return port;
  const std::string driver = TtyDriverName(device);
  return port + " (" + device + (driver.empty() ? "" : ", " + res::Filled(res::Tr("driver %s"), {driver})) + ")";
}

}  // namespace

std::string LineNotes::Explanation() const {
  std::string text;
  std::vector<std::string> named;
  for (const RefusedBreak& refused : refusedBreaks) {
    bool seen = false;
    for (const std::string& port : named) seen = seen || port == refused.port;
    if (seen) continue;
    named.push_back(refused.port);
    text += res::Filled(res::Tr("%s could not send a break (%s), so a camera left at another speed could not be "
                                "reset to 9600 bit/s.\nUse an adapter whose driver sends breaks, or switch the "
                                "camera off and on before trying again."),
                        {PortText(refused.port), PortErrorText(refused.error, res::Tr)}) +
            "\n";
  }
  for (const auto& [port, frames] : frameErrors) {
    text += res::Filled(res::Tr("%s received %s bytes with framing errors: the line speed does not match the "
                                "camera's."),
                        {PortText(port), std::to_string(frames)}) +
            "\n";
  }
  return text;
}
