#include "cli/ports_command.h"

namespace {

constexpr const char* kIndent = "      ";

std::string FactsLine(const PortDetails& port) {
  std::string facts;
  auto add = [&facts](const std::string& part) {
    if (part.empty()) return;
    if (!facts.empty()) facts += ", ";
    facts += part;
  };
  if (!port.driver.empty()) add("driver " + port.driver);
  if (!port.usbId.empty()) add("USB " + port.usbId);
  if (!port.serial.empty()) add("serial " + port.serial);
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
      text += "-  " + PortStateText(port) + "\n";
      continue;
    }
    text += *port.device;
    if (!port.resolved.empty() && port.resolved != *port.device) text += " -> " + port.resolved;
    text += "  " + PortStateText(port) + "\n";
    if (const std::string facts = FactsLine(port); !facts.empty()) text += kIndent + facts + "\n";
    for (const std::string& link : port.byId) text += kIndent + link + "\n";
  }
  return text;
}
