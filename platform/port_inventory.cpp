// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/port_inventory.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/process_info.h"

namespace fs = std::filesystem;

namespace {

// Levels from a tty's sysfs device up to its USB device: ttyUSB sits below
// the interface, below the device; ttyACM's device is the interface.
constexpr int kUsbSearchDepth = 4;

// A missing or unreadable file gives an empty string, since getline on a stream that did not open
// leaves the value empty. Callers can therefore read attributes that many adapters lack, such as
// the serial number, without checking first.
std::string Attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string value;
  std::getline(in, value);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
  return value;
}

// Falls back to the path as given when it cannot be resolved, for instance when the device is
// gone, so the comparisons and the lock file name still have something to work with.
std::string Resolved(const std::string& path) {
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  return error ? path : real.string();
}

// Needs details.resolved: its last part is the tty's name in sysfs, so /dev/ttyUSB0 is looked up
// as class/tty/ttyUSB0.
void AddSysfsFacts(PortDetails& details, const PortSystem& system) {
  const fs::path entry = fs::path(SysfsRoot(system)) / "class" / "tty" / fs::path(details.resolved).filename();
  std::error_code ec;
  const fs::path driver = fs::read_symlink(entry / "device" / "driver", ec);
  if (!ec) details.driver = driver.filename().string();
  // This call sets ec afresh, so a missing driver link does not stop the USB search.
  fs::path device = fs::canonical(entry / "device", ec);
  // Climbs one parent per round until a folder has idVendor. For ttyUSB0 that is level 2 (tty,
  // interface, device), for ttyACM0 level 1. A port that is not on USB runs out of levels and
  // keeps its USB fields empty.
  for (int level = 0; !ec && level < kUsbSearchDepth && !device.empty(); ++level, device = device.parent_path()) {
    if (!fs::exists(device / "idVendor", ec)) continue;
    details.usbId = Attribute(device / "idVendor") + ":" + Attribute(device / "idProduct");
    details.serial = Attribute(device / "serial");
    details.manufacturer = Attribute(device / "manufacturer");
    details.product = Attribute(device / "product");
    break;
  }
}

void AddById(PortDetails& details, const PortSystem& system) {
  std::error_code ec;
  // Without a by-id folder the iterator reports an error and the loop body never runs.
  for (fs::directory_iterator it(fs::path(system.devDir) / "serial" / "by-id", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (Resolved(it->path().string()) == details.resolved) details.byId.push_back(it->path().string());
  }
}

}  // namespace

// The first state that fits wins, in the order Missing, Locked, InUse, then the permission check.
// The sysfs and by-id facts are gathered before that, so they are there whatever the state.
PortDetails InspectComPort(int n, const PortSystem& system) {
  PortDetails details;
  details.number = n;
  details.device = ResolveComPort(n, system);
  if (!details.device) return details;
  details.resolved = Resolved(*details.device);
  AddSysfsFacts(details, system);
  AddById(details, system);
  std::error_code ec;
  if (!fs::exists(*details.device, ec)) {
    details.state = PortState::Missing;
    return details;
  }
  if (auto holder = FindLockHolder(details.resolved, PortLockPlaces(system))) {
    details.state = PortState::Locked;
    details.holder = holder;
    return details;
  }
  if (auto holders = ProcessesHolding(details.resolved, system.procDir); !holders.empty()) {
    details.state = PortState::InUse;
    details.holder = PortHolder{holders.front(), ProgramName(holders.front(), system.procDir)};
    return details;
  }
  // access() asks without opening the device, so the line signals of the port stay as they are.
  details.state = ::access(details.device->c_str(), R_OK | W_OK) == 0 ? PortState::Free : PortState::NoPermission;
  return details;
}

std::string AdapterSerialOf(const std::string& port, const PortSystem& system) {
  PortDetails details;
  details.device = ResolveComPort(ComPortNumber(port), system);
  if (!details.device) return {};
  details.resolved = Resolved(*details.device);
  AddSysfsFacts(details, system);
  return details.serial;
}

std::vector<PortDetails> InspectComPorts(const PortSystem& system) {
  std::vector<PortDetails> ports;
  // Ports without a device get an entry too, so COMn is always at index n - 1.
  for (int n = 1; n <= 9; ++n) ports.push_back(InspectComPort(n, system));
  return ports;
}

std::string HolderText(const PortHolder& holder, TextTranslation tr) {
  const std::string pid = WithValue(tr(N_("pid %s")), std::to_string(holder.pid));
  return holder.program.empty() ? pid : holder.program + " (" + pid + ")";
}

std::string PortStateText(const PortDetails& details, TextTranslation tr) {
  switch (details.state) {
    case PortState::Free: return tr(N_("free"));
    case PortState::NotPresent: return tr(N_("no device"));
    case PortState::Missing: return tr(N_("missing"));
    case PortState::Locked:
      return details.holder ? WithValue(tr(N_("locked by %s")), HolderText(*details.holder, tr)) : tr(N_("locked"));
    case PortState::InUse:
      return details.holder ? WithValue(tr(N_("in use by %s")), HolderText(*details.holder, tr))
                            : tr(N_("in use by another program"));
    case PortState::NoPermission: return tr(N_("no permission"));
  }
  return "?";
}
