#pragma once
#include <memory>
#include <string>

#include "cli/port_report.h"
#include "link/serial_device.h"

// Passes every open to another backend and notes in `report` the ports that
// could not be opened and the devices that went away while open, so the
// user can be told why the camera was not found or the update failed.
class WatchingBackend final : public SerialBackend {
 public:
  explicit WatchingBackend(SerialBackend& inner) : inner(inner) {}
  std::unique_ptr<SerialDevice> Open(const std::string& name, int& error) override;

  PortReport report;

 private:
  SerialBackend& inner;
};
