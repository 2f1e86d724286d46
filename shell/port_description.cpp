#include "shell/port_description.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/com_port_names.h"

std::string DescribeComPort(int comNumber) {
  const std::string name = "COM" + std::to_string(comNumber);
  const std::optional<std::string> device = ResolveComPort(comNumber);
  if (!device) return name + ": no serial device present";
  std::error_code error;
  const std::filesystem::path path(*device);
  if (!std::filesystem::exists(path, error)) return name + ": " + *device + " (not present)";
  // A link (such as the demo camera's) is named with where it leads.
  if (std::filesystem::is_symlink(path, error)) {
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    if (!error) return name + ": " + *device + " -> " + target.string();
  }
  return name + ": " + *device;
}
