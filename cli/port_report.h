// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "link/system_error.h"
#include "platform/port_inventory.h"

// What went wrong with the serial ports during one run, gathered as it
// happens (by WatchingBackend) and told to the user in plain words at the
// end: which port, which device, and the cause they can act on.
struct PortEvent {
  std::string name;  // "COM1"
  SystemError error;
  bool afterOpen = false;  // the device failed while open (false: the open failed)
};

class PortReport {
 public:
  void OpenFailed(const std::string& name, SystemError error);
  // Only the first failure of an open device counts: what follows is its echo.
  void DeviceFailed(const std::string& name, SystemError error);
  const std::vector<PortEvent>& Events() const { return events; }
  // The device that went away while open, if one did.
  [[nodiscard]] const PortEvent* Vanished() const;

 private:
  std::vector<PortEvent> events;
};

// The facts about COMn now (device, holder), from the system or a table.
using PortInspector = std::function<PortDetails(int comNumber)>;
PortInspector SystemPortInspector();

// For "Camera can not be found": one line per port that could not be used,
// and how to get access when permission was missing. `scanned`: AUTO, where
// COM numbers without any device are not worth a line each.
std::string NotFoundCauses(const PortReport& report, bool scanned, const PortInspector& inspect);

// For "Camera update failed" when the device went away during the transfer:
// at which block (`blocksReported` progress reports came, 0 = before the
// first block), and what to do. Empty when no device went away.
std::string VanishedCause(const PortReport& report, int blocksReported, const PortInspector& inspect);
