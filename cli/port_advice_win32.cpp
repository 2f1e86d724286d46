#include <windows.h>

#include "cli/port_advice.h"
#include "platform/win32/win32_port_names.h"

// Windows gives a port to one program at a time; any other that opens it
// gets ERROR_ACCESS_DENIED. No user right is involved.
bool IsRefusal(int error) {
  return static_cast<DWORD>(error) == ERROR_ACCESS_DENIED || static_cast<DWORD>(error) == ERROR_SHARING_VIOLATION;
}

std::string RefusedPortsText(const std::vector<std::string>& refused) {
  if (refused.empty()) return std::string();
  std::string text;
  const EnvLookup env = SystemEnvironment();
  for (const std::string& name : refused) {
    std::string port = ResolveWin32Port(name, env);
    if (port.rfind("\\\\.\\", 0) == 0) port = port.substr(4);
    text += name + (port == name ? "" : " (" + port + ")") + " is in use by another program.\n";
  }
  text += "Close the program that has the port open (a terminal program, a modem or sync tool), then try again.\n";
  return text;
}
