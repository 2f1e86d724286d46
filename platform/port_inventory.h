// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/com_port_names.h"
#include "platform/port_lock.h"
#include "platform/shown_text.h"

// What stands behind each of COM1..COM9 and whether it can be had, from
// sysfs, /dev, the lock directories and /proc; nothing is opened.
enum class PortState {
  Free,          // present, and nothing shows that anyone holds it
  NotPresent,    // COMn leads to no device at all
  Missing,       // COMn names a device that is not there (unplugged, mistyped)
  Locked,        // a live process holds its UUCP lock file
  InUse,         // another process has it open
  NoPermission,  // this user may not open it
};

struct PortDetails {
  int number = 0;                      // n of COMn
  std::optional<std::string> device;   // what COMn opens, as named
  std::string resolved;                // where links lead (by-id names, JT605FW_COMn links)
  std::string driver;                  // kernel driver; empty where sysfs has none
  std::string usbId;                   // "0403:6001"
  std::string serial;                  // the USB device's serial number
  std::string manufacturer;
  std::string product;                 // the USB device's product text
  std::vector<std::string> byId;       // links in /dev/serial/by-id that lead here
  PortState state = PortState::NotPresent;
  std::optional<PortHolder> holder;    // Locked, InUse: who, when known
};

PortDetails InspectComPort(int n, const PortSystem& system);
// The USB serial number of the adapter behind "COM3" (`port`), from the
// system's own listing; empty for another name, or where the listing does
// not have it. Only what names the adapter is looked at, not who holds it.
std::string AdapterSerialOf(const std::string& port, const PortSystem& system);
std::vector<PortDetails> InspectComPorts(const PortSystem& system);  // COM1..COM9

// "free", "no device", "missing", "locked by minicom (pid 12)",
// "in use by minicom (pid 12)", "in use by another program", "no permission".
std::string PortStateText(const PortDetails& details, TextTranslation tr = KeptEnglish);
// "minicom (pid 12)", "pid 12" when the name is unknown.
std::string HolderText(const PortHolder& holder, TextTranslation tr = KeptEnglish);
