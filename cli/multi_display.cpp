// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/multi_display.h"

#include <nlohmann/json.hpp>

#include "cli/progress_display.h"

namespace {

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Member(const Json& event, const char* key) { return JsonTextMember(event, key).value_or(""); }

}  // namespace

std::string EventLine(const std::string& port, const Json& event) {
  const std::string kind = Member(event, "event");
  std::string text;
  if (kind == "connected") {
    const std::string device = Member(event, "device");
    text = "connected" + (device.empty() ? std::string() : " (" + device + ")");
  } else if (kind == "camera") {
    text = JsonFlagMember(event, "status_read").value_or(false)
               ? "camera " + Member(event, "camera_id") + ", version " + Member(event, "camera_version")
               : "camera in its update mode (no status read)";
  } else if (kind == "waiting") {
    text = Member(event, "message");
  } else if (kind == "earlier_attempt") {
    text = "earlier attempt " + Member(event, "when") + ": " + Member(event, "outcome") + " at block " +
           std::to_string(JsonNumberMember(event, "blocks_acknowledged").value_or(0));
  } else if (kind == "file") {
    text = JsonFlagMember(event, "ok").value_or(false)
               ? "file " + Member(event, "file") + ", version " + Member(event, "file_version") + ", check value " +
                     Member(event, "check_value")
               : "file refused: " + Member(event, "problem");
  } else if (kind == "progress") {
    text = std::to_string(JsonNumberMember(event, "percent").value_or(0)) + "% (" +
           std::to_string(JsonNumberMember(event, "blocks_acknowledged").value_or(0)) + " blocks)";
  } else if (kind == "outcome") {
    const std::string message = Member(event, "message");
    text = Member(event, "outcome") + (message.empty() ? std::string() : ": " + message);
  } else {
    text = kind;
  }
  return port + ": " + OneLine(text) + "\n";
}

std::string LiveLine(const PortRun& run, uint32_t nowMs) {
  std::string line = run.port;
  if (!run.cameraId.empty()) line += "  " + run.cameraId + " " + run.versionBefore;
  if (run.Done()) return line + "  " + run.OutcomeText() + (run.message.empty() ? "" : ": " + OneLine(run.message));
  if (run.percent < 0) return line + "  connecting";
  line += "  " + std::to_string(run.percent) + "%";
  if (run.percent > 0 && nowMs > run.progressStartMs) {
    const uint64_t spent = nowMs - run.progressStartMs;
    line += "  " + ProgressDisplay::Duration(static_cast<uint32_t>(spent * (100 - run.percent) / run.percent)) +
            " left";
  }
  return line;
}

namespace {

// A line that wraps would take two rows, and the redraw moves up one a
// port: the line is cut to the width of a terminal that is not widened.
constexpr size_t kLiveColumns = 79;

std::string Cut(const std::string& line) {
  size_t characters = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
    if (++characters > kLiveColumns) return line.substr(0, i);
  }
  return line;
}

}  // namespace

std::string LiveLines::Draw(const std::vector<PortRun>& runs, uint32_t nowMs) {
  std::string text = Clear();
  for (const PortRun& run : runs) text += "\x1b[2K" + Cut(LiveLine(run, nowMs)) + "\n";
  drawn = runs.size();
  return text;
}

std::string LiveLines::Clear() {
  if (drawn == 0) return "";
  // Up to the first of the lines, then away with them to the end.
  std::string text = "\x1b[" + std::to_string(drawn) + "F\x1b[J";
  drawn = 0;
  return text;
}
