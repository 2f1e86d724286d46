// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/ports_command.h"

#include <nlohmann/json.hpp>

#include "cli/json_events.h"
#include "res/catalogue.h"
#include "workflow/json_line.h"

namespace {

// Six spaces, the width of "COM1" and the two spaces after it, so that the extra lines start under
// the device path.
constexpr const char* kIndent = "      ";

// Joins the facts that are known; with none the result is empty, and PortsText then leaves out the
// line.
std::string FactsLine(const PortDetails& port) {
  std::string facts;
  auto add = [&facts](const std::string& part) {
    if (part.empty()) return;
    if (!facts.empty()) facts += ", ";
    facts += part;
  };
  if (!port.driver.empty()) add(res::Filled(res::Tr("driver %s"), {port.driver}));
  if (!port.usbId.empty()) add(res::Filled(res::Tr("USB %s"), {port.usbId}));
  if (!port.serial.empty()) add(res::Filled(res::Tr("serial number %s"), {port.serial}));
  // Either half of the name may be missing: the space goes only between two non-empty parts, and
  // with neither no empty quotes are added.
  std::string text = port.manufacturer;
  if (!port.product.empty()) text += (text.empty() ? "" : " ") + port.product;
  if (!text.empty()) add("\"" + text + "\"");
  return facts;
}

}  // namespace

std::string PortsText(const std::vector<PortDetails>& ports) {
  std::string text;
  for (const PortDetails& port : ports) {
    text += "COM" + std::to_string(port.number) + "  ";
    if (!port.device) {
      text += "-  " + PortStateText(port, res::Tr) + "\n";
      continue;
    }
    text += *port.device;
    // The arrow appears only when the path leads elsewhere, so a plain device is not printed
    // twice.
    if (!port.resolved.empty() && port.resolved != *port.device) text += " -> " + port.resolved;
    text += "  " + PortStateText(port, res::Tr) + "\n";
    if (const std::string facts = FactsLine(port); !facts.empty()) text += kIndent + facts + "\n";
    for (const std::string& link : port.byId) text += kIndent + link + "\n";
  }
  return text;
}

namespace {

// Not translated, unlike PortStateText, so that a program can compare these words in any language.
// Without a default case the compiler can warn when a new PortState has no word.
const char* StateName(PortState state) {
  switch (state) {
    case PortState::Free: return "free";
    case PortState::NotPresent: return "no-device";
    case PortState::Missing: return "missing";
    case PortState::Locked: return "locked";
    case PortState::InUse: return "in-use";
    case PortState::NoPermission: return "no-permission";
  }
  return "unknown";
}

}  // namespace

std::string PortsJson(const std::vector<PortDetails>& ports) {
  std::string text;
  for (const PortDetails& port : ports) {
    std::string byId;
    for (const std::string& link : port.byId) byId += (byId.empty() ? "" : " ") + link;
    // Json() is null: an absent device or holder becomes null, not empty text, and holder_pid and
    // holder are null together.
    text += JsonLine(Json{{"event", "port"},
                          {"port", "COM" + std::to_string(port.number)},
                          {"device", port.device ? Json(*port.device) : Json()},
                          {"resolved", port.resolved},
                          {"state", StateName(port.state)},
                          {"driver", port.driver},
                          {"usb_id", port.usbId},
                          {"serial", port.serial},
                          {"manufacturer", port.manufacturer},
                          {"product", port.product},
                          {"by_id", byId},
                          {"holder_pid", port.holder ? Json(port.holder->pid) : Json()},
                          {"holder", port.holder ? Json(port.holder->program) : Json()}});
  }
  // The outcome line closes the output even when `ports` is empty.
  return text + JsonOutcomeLine("ok", "", 0);
}
