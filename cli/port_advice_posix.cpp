/*
 * Picks out the open errors that mean missing access rights, and turns the ports they hit into one
 * message: a line per port, with the device behind a COM name where one is found, then a single
 * closing piece of advice.
 */
#include <cerrno>

#include "cli/port_advice.h"
#include "platform/com_port_names.h"

bool IsRefusal(int error) { return error == EACCES || error == EPERM; }

std::string RefusedPortsText(const std::vector<std::string>& refused) {
  if (refused.empty()) return std::string();
  std::string text;
  for (const std::string& name : refused) {
    std::string device;
    if (const int number = ComPortNumber(name)) device = ResolveComPort(number).value_or("");
    text += "Permission denied opening " + name + (device.empty() ? "" : " (" + device + ")") + ".\n";
  }
  text +=
      "To use the serial port, add yourself to the dialout group\n"
      "  (sudo usermod -aG dialout $USER, then log out and in again),\n"
      "or add a udev rule that gives your user access to the device.\n";
  return text;
}
