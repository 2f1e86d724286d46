// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/win32/win32_port_names.h"

#include <windows.h>

#include <cctype>

#include "platform/win32/utf8.h"

namespace {

// Turns the name a user gives into the path to open. ResolveWin32Port asks ComSlotNumber whether
// the name is a slot, lets the environment lookup replace it, and then adds the device prefix to a
// bare COM name. A replacement is not looked up again, so a slot mapped to COM2 ignores COM2's own
// mapping.
constexpr int kFirstSlot = 1;
constexpr int kLastSlot = 9;
constexpr char kDevicePrefix[] = "\\\\.\\";

bool IsBareComName(const std::string& name) {
  // Three letters and at least one digit; this also keeps the indexing below in range.
  if (name.size() < 4) return false;
  for (size_t i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return false;
  for (size_t i = 3; i < name.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

}  // namespace

EnvLookup SystemEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const std::wstring wide = Utf8ToWide(name);
    const DWORD size = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD got = ::GetEnvironmentVariableW(wide.c_str(), value.data(), size);
    // On success this count leaves out the terminator that `size` includes. A count of `size` or
    // more means the value grew between the calls.
    if (got == 0 || got >= size) return std::nullopt;
    value.resize(got);
    return WideToUtf8(value);
  };
}

int ComSlotNumber(const std::string& name) {
  if (name.size() != 4 || !IsBareComName(name)) return 0;
  const int digit = name[3] - '0';
  return digit >= kFirstSlot && digit <= kLastSlot ? digit : 0;
}

std::string ResolveWin32Port(const std::string& name, const EnvLookup& env) {
  std::string target = name;
  if (const int slot = ComSlotNumber(name); slot != 0 && env) {
    if (auto named = env("JT605FW_COM" + std::to_string(slot)); named && !named->empty()) target = *named;
  }
  if (IsBareComName(target)) {
    std::string upper = "COM" + target.substr(3);
    return kDevicePrefix + upper;
  }
  return target;
}
