// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <memory>
#include <string>

#include "cli/line_watch.h"
#include "cli/port_report.h"
#include "link/serial_device.h"

// Passes every open to another backend and notes what explains a failure to
// the user: in `report` the ports that could not be opened and the devices
// that went away while open, in `notes` what the line showed (a refused
// break, rising frame errors).
class WatchingBackend final : public SerialBackend {
 public:
  explicit WatchingBackend(SerialBackend& inner) : inner(inner) {}
  std::unique_ptr<SerialDevice> Open(const std::string& name, SystemError& error) override;

  PortReport report;
  LineNotes notes;

 private:
  SerialBackend& inner;
};
