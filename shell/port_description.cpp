#include "shell/port_description.h"

#include <string>

#include "platform/com_port_names.h"

std::string DescribeComPort(int comNumber) {
  const std::string name = "COM" + std::to_string(comNumber);
  const std::optional<std::string> device = ResolveComPort(comNumber);
  if (!device) return name + ": no serial device present";
  return name + ": " + *device;
}
