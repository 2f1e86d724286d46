// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/win32/win32_port_list.h"

// clang-format off
#include <windows.h>
#include <devguid.h>
#include <setupapi.h>
// clang-format on

#include <algorithm>
#include <cctype>

#include "platform/win32/utf8.h"

namespace {

// Builds the rows of the port dialog by joining the devices SetupAPI enumerates with slots that
// the environment can redirect. ListSystemSerialPorts takes names from the registry and sorts them
// with PortNameLess; DescribeComSlots then looks up each slot's target in that list, ignoring
// case. A failed query gives no error: the list comes back empty or shorter, and a slot without a
// match has no friendly name.
constexpr int kFirstSlot = 1;
constexpr int kLastSlot = 9;

std::string ToUpper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A device property as text, sized by a first call (no fixed buffer).
std::optional<std::wstring> RegistryProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
  DWORD type = 0, size = 0;
  ::SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, nullptr, 0, &size);
  // The sizing call has no buffer, so its answer is ignored and only the size counts; it stays 0
  // for a property the device lacks.
  if (size == 0) return std::nullopt;
  // The size is in bytes. One extra zero character keeps the text terminated even if the stored
  // value is not: 10 bytes give 6 characters, and wcsnlen then cuts the padding off.
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, reinterpret_cast<BYTE*>(value.data()),
                                           size, nullptr))
    return std::nullopt;
  value.resize(::wcsnlen(value.c_str(), value.size()));
  return value;
}

// The COM name a ports-class device was given: the "PortName" value of its
// device key.
std::optional<std::wstring> PortName(HDEVINFO set, SP_DEVINFO_DATA& device) {
  HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  // This call reports failure as INVALID_HANDLE_VALUE, not as null.
  if (key == INVALID_HANDLE_VALUE) return std::nullopt;
  DWORD type = 0, size = 0;
  std::optional<std::wstring> result;
  if (::RegQueryValueExW(key, L"PortName", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
      size > 0) {
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    // `size` still holds the byte count of the first query, one character less than the buffer, so
    // the last zero is never overwritten.
    if (::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) ==
        ERROR_SUCCESS) {
      value.resize(::wcsnlen(value.c_str(), value.size()));
      result = value;
    }
  }
  ::RegCloseKey(key);
  return result;
}

}  // namespace

bool PortNameLess(const std::string& a, const std::string& b) {
  auto split = [](const std::string& s) {
    size_t digits = s.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
    const std::string number = s.substr(digits);
    // Nine digits fit a 32-bit long, so std::stol cannot throw here. No digits, or more than nine,
    // count as -1 and sort before numbered names of the same prefix. "com10" becomes ("COM", 10),
    // after ("COM", 2).
    const long value = number.empty() || number.size() > 9 ? -1L : std::stol(number);
    return std::make_pair(ToUpper(s.substr(0, digits)), value);
  };
  return split(a) < split(b);
}

std::vector<SystemSerialPort> ListSystemSerialPorts() {
  std::vector<SystemSerialPort> ports;
  HDEVINFO set = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return ports;
  SP_DEVINFO_DATA device{};
  // SetupAPI refuses the structure unless its size is filled in first.
  device.cbSize = sizeof device;
  for (DWORD index = 0; ::SetupDiEnumDeviceInfo(set, index, &device); ++index) {
    const std::optional<std::wstring> name = PortName(set, device);
    if (!name) continue;
    const std::string portName = WideToUtf8(*name);
    if (ToUpper(portName).rfind("COM", 0) != 0) continue;  // LPT1 and the like
    const std::optional<std::wstring> friendly = RegistryProperty(set, device, SPDRP_FRIENDLYNAME);
    ports.push_back({portName, friendly ? WideToUtf8(*friendly) : portName});
  }
  ::SetupDiDestroyDeviceInfoList(set);
  std::sort(ports.begin(), ports.end(),
            [](const SystemSerialPort& a, const SystemSerialPort& b) { return PortNameLess(a.portName, b.portName); });
  return ports;
}

std::vector<ComSlotInfo> DescribeComSlots(const std::vector<SystemSerialPort>& listed, const EnvLookup& env) {
  std::vector<ComSlotInfo> slots;
  for (int n = kFirstSlot; n <= kLastSlot; ++n) {
    std::string target = "COM" + std::to_string(n);
    if (env) {
      // An unset or empty variable leaves the slot on its own COM name.
      if (auto named = env("JT605FW_COM" + std::to_string(n)); named && !named->empty()) target = *named;
    }
    // \\.\COM12 is listed as COM12.
    std::string bare = target;
    if (const size_t slash = bare.find_last_of("\\/"); slash != std::string::npos) bare = bare.substr(slash + 1);
    std::optional<std::string> friendly;
    // The loop runs to the end, so of two entries with the same name the later one's friendly name
    // stands.
    for (const SystemSerialPort& port : listed)
      if (ToUpper(port.portName) == ToUpper(bare)) friendly = port.friendlyName;
    slots.push_back({n, target, friendly});
  }
  return slots;
}

std::vector<ComSlotInfo> DescribeComSlots() { return DescribeComSlots(ListSystemSerialPorts(), SystemEnvironment()); }
