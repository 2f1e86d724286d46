// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/port_report.h"

#include "link/protocol.h"
#include "platform/port_problem.h"
#include "res/catalogue.h"

namespace {

// A device that stops answering while open has gone away, whether the
// driver says EIO or that there is no such device any more.
bool GoneWhileOpen(SystemError error) {
  const PortProblem problem = ClassifyOpenError(error);
  return problem == PortProblem::Vanished || problem == PortProblem::NoDevice;
}

// "COM1 (/dev/ttyUSB0)", or "COM1" when nothing (or COM1 itself) is behind it.
std::string Label(const std::string& name, const PortDetails& details) {
  return details.device && *details.device != name ? name + " (" + *details.device + ")" : name;
}

}  // namespace

// Keeps only the first open error of a port, so one that is tried repeatedly still gets a single
// line in NotFoundCauses. An event with afterOpen set is no duplicate here: COM1 can have one
// event of each kind.
void PortReport::OpenFailed(const std::string& name, SystemError error) {
  for (const PortEvent& seen : events)
    if (seen.name == name && !seen.afterOpen) return;
  events.push_back(PortEvent{name, error, false});
}

// Errors that GoneWhileOpen rejects leave no event, so afterOpen in the list always means a lost
// device; Vanished and both texts rely on that.
void PortReport::DeviceFailed(const std::string& name, SystemError error) {
  if (!GoneWhileOpen(error)) return;  // a refused call on a working device is the link's business
  for (const PortEvent& seen : events)
    if (seen.name == name && seen.afterOpen) return;
  events.push_back(PortEvent{name, error, true});
}

// The pointer leads into `events`, and a later OpenFailed or DeviceFailed may reallocate the
// vector: use it before recording anything more.
const PortEvent* PortReport::Vanished() const {
  for (const PortEvent& event : events)
    if (event.afterOpen) return &event;
  return nullptr;
}

PortInspector SystemPortInspector() {
  return [](int n) { return InspectComPort(n, SystemPorts()); };
}

std::string NotFoundCauses(const PortReport& report, bool scanned, const PortInspector& inspect) {
  std::string text;
  bool denied = false;
  int absent = 0;
  for (const PortEvent& event : report.Events()) {
    const int number = ComPortNumber(event.name);
    // An empty `inspect`, or a name for which ComPortNumber gives 0, leaves the details blank: the
    // label is then the bare name and no holder is known. The lookup happens now, not when the
    // error occurred, so device and holder may have changed since.
    const PortDetails details = inspect && number ? inspect(number) : PortDetails{};
    const std::string label = Label(event.name, details);
    if (event.afterOpen) {
      text += res::Filled(res::Tr("%s: the device went away while the camera was being searched for (unplugged?)."), {label}) + "\n";
      continue;
    }
    switch (ClassifyOpenError(event.error)) {
      case PortProblem::None:
        break;
      case PortProblem::NoDevice:
        // With nothing behind the name, a scan only counts the port, while a port that was asked
        // for gets its line. A name that does lead to a device is reported in both cases.
        if (!details.device) {
          ++absent;
          if (!scanned)
            text += res::Filled(res::Tr("%s: no such device (no serial port of this computer is %s; name one with --port "
                                   "DEVICE or JT605FW_%s)."),
                           {event.name, event.name, event.name}) + "\n";
        } else {
          text += res::Filled(res::Tr("%s: no such device (is the adapter plugged in?)."), {label}) + "\n";
        }
        break;
      case PortProblem::InUse:
        if (details.holder)
          text += res::Filled(res::Tr("%s: in use by %s."), {label, HolderText(*details.holder, res::Tr)}) + "\n";
        else
          text += res::Filled(res::Tr("%s: in use by another program."), {label}) + "\n";
        break;
      case PortProblem::NoPermission:
        text += res::Filled(res::Tr("Permission denied opening %s."), {label}) + "\n";
        denied = true;
        break;
      case PortProblem::Vanished:
        text += res::Filled(res::Tr("%s: the device does not answer (unplugged, or no hardware behind it)."), {label}) + "\n";
        break;
      case PortProblem::Other:
        text += res::Filled(res::Tr("%s: cannot be opened (%s)."), {label, PortErrorText(event.error, res::Tr)}) + "\n";
        break;
    }
  }
  // One sentence stands for the silent ports only if every event was such an absence: nine absent
  // out of nine give it, eight absent and one in use give just the in-use line. `absent > 0` keeps
  // an empty report, where 0 equals 0, from claiming that no port is present.
  if (scanned && text.empty() && absent == static_cast<int>(report.Events().size()) && absent > 0)
    text += std::string(res::Tr("No serial port is present: COM1 to COM9 lead to no device.")) + "\n";
  // Added once, after all the lines, however many ports were refused.
  if (denied) text += PortProblemAdvice(PortProblem::NoPermission, res::Tr);
  return text;
}

std::string VanishedCause(const PortReport& report, int blocksReported, const PortInspector& inspect) {
  const PortEvent* event = report.Vanished();
  if (!event) return {};
  const int number = ComPortNumber(event->name);
  const PortDetails details = inspect && number ? inspect(number) : PortDetails{};
  std::string when;
  // The block that failed has been counted too, so 3 reports read "at block 3"; only a count above
  // kFirmwareBlocks is past the last one.
  if (blocksReported <= 0)
    when = res::Tr("before the first block");
  else if (blocksReported > protocol::kFirmwareBlocks)
    when = res::Tr("after the last block");
  else
    when = res::Filled(res::Tr("at block %s of %s"), {std::to_string(blocksReported), std::to_string(protocol::kFirmwareBlocks)});
  return res::Filled(res::Tr("%s went away during the update, %s (the cable or adapter was unplugged, or the camera "
                        "switched off).\nConnect it again, then follow the RETRY PROCEDURE in the camera's ReadMe "
                        "file."),
                {Label(event->name, details), when}) +
         "\n";
}
