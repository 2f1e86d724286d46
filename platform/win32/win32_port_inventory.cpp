// SPDX-License-Identifier: GPL-2.0-or-later
// What stands behind each of COM1..COM9 on Windows, from the system's list of
// serial ports (SetupAPI, with friendly names) and its DOS device names;
// nothing is opened, so whether another program holds a port shows only when
// it is opened (ERROR_ACCESS_DENIED).
#include <windows.h>

#include "platform/port_inventory.h"
#include "platform/win32/utf8.h"
#include "platform/win32/win32_port_list.h"
#include "platform/win32/win32_port_names.h"

namespace {

constexpr int kFirstCom = 1;
constexpr int kLastCom = 9;

// The first target the system gives a DOS device name ("\Device\Serial0"),
// sized by growing the buffer; empty when it has none.
std::string DosDeviceTarget(const std::string& name) {
  const std::wstring wide = Utf8ToWide(name);
  std::wstring target(256, L'\0');
  for (;;) {
    const DWORD got = ::QueryDosDeviceW(wide.c_str(), target.data(), static_cast<DWORD>(target.size()));
    if (got != 0) {
      target.resize(::wcsnlen(target.c_str(), target.size()));
      return WideToUtf8(target);
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || target.size() > (1u << 16)) return std::string();
    target.resize(target.size() * 2);
  }
}

PortDetails Inspect(int n, const PortSystem& system, const std::vector<SystemSerialPort>& listed) {
  PortDetails details;
  details.number = n;
  if (n < kFirstCom || n > kLastCom) return details;
  const std::optional<std::string> named =
      system.getEnv ? system.getEnv("JT605FW_COM" + std::to_string(n)) : std::nullopt;
  const std::string target = ResolveComPort(n, system).value_or("");
  std::optional<std::string> friendly;
  for (const SystemSerialPort& port : listed)
    if (!PortNameLess(port.portName, target) && !PortNameLess(target, port.portName)) friendly = port.friendlyName;
  const std::string dosTarget = DosDeviceTarget(target);
  const bool present = friendly.has_value() || !dosTarget.empty();
  if (present || (named && !named->empty())) details.device = target;
  details.resolved = dosTarget;
  if (friendly) details.product = *friendly;
  details.state = present ? PortState::Free : details.device ? PortState::Missing : PortState::NotPresent;
  return details;
}

}  // namespace

PortDetails InspectComPort(int n, const PortSystem& system) { return Inspect(n, system, ListSystemSerialPorts()); }

// The friendly names of the port list carry no serial number.
std::string AdapterSerialOf(const std::string&, const PortSystem&) { return {}; }

std::vector<PortDetails> InspectComPorts(const PortSystem& system) {
  const std::vector<SystemSerialPort> listed = ListSystemSerialPorts();
  std::vector<PortDetails> ports;
  for (int n = kFirstCom; n <= kLastCom; ++n) ports.push_back(Inspect(n, system, listed));
  return ports;
}

// Without opening a port Windows does not tell whether another program has
// it: a port that is there is "present", not "free".
std::string PortStateText(const PortDetails& details, TextTranslation tr) {
  switch (details.state) {
    case PortState::Free: return tr(N_("present"));
    case PortState::NotPresent: return tr(N_("no device"));
    case PortState::Missing: return tr(N_("missing"));
    case PortState::Locked:
    case PortState::InUse:
      return details.holder ? WithValue(tr(N_("in use by %s")), HolderText(*details.holder, tr))
                            : tr(N_("in use by another program"));
    case PortState::NoPermission: return tr(N_("no permission"));
  }
  return "?";
}

std::string HolderText(const PortHolder& holder, TextTranslation tr) {
  const std::string pid = WithValue(tr(N_("pid %s")), std::to_string(holder.pid));
  return holder.program.empty() ? pid : holder.program + " (" + pid + ")";
}
