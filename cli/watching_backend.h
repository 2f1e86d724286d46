#pragma once
#include <memory>
#include <string>
#include <vector>

#include "cli/port_advice.h"
#include "link/serial_device.h"

// Passes every open to another backend and notes the ports that were refused
// (no permission on POSIX, held by another program on Windows), so the user
// can be told what to do.
class WatchingBackend final : public SerialBackend {
 public:
  explicit WatchingBackend(SerialBackend& inner) : inner(inner) {}
  std::unique_ptr<SerialDevice> Open(const std::string& name, int& error) override {
    std::unique_ptr<SerialDevice> device = inner.Open(name, error);
    if (!device && IsRefusal(error)) {
      bool known = false;
      for (const std::string& seen : denied) known = known || seen == name;
      if (!known) denied.push_back(name);
    }
    return device;
  }
  std::vector<std::string> denied;

 private:
  SerialBackend& inner;
};
