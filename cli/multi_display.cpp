// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/multi_display.h"

#include <nlohmann/json.hpp>

#include "cli/progress_display.h"
#include "cli/text_layout.h"
#include "res/catalogue.h"
#include "workflow/firmware_check.h"

namespace {

// Words the progress of an update over several ports in two ways: a line for each event, or a
// block of lines redrawn in place. Nothing is written here; the text goes back to MultiRun, which
// prints it. LiveLines remembers only how many lines it drew last, and the cursor has to be just
// below them when it draws again, so other output needs a Clear first.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// An absent member reads as empty text, so an incomplete event still gives a line.
std::string Member(const Json& event, const char* key) { return JsonTextMember(event, key).value_or(""); }

}  // namespace

std::string EventLine(const std::string& port, const Json& event) {
  const std::string kind = Member(event, "event");
  std::string text;
  if (kind == "connected") {
    const std::string device = Member(event, "device");
    text = device.empty() ? res::Tr("connected") : res::Filled(res::Tr("connected (%s)"), {device});
  } else if (kind == "camera") {
    text = JsonFlagMember(event, "status_read").value_or(false)
               ? res::Filled(res::Tr("camera %s, version %s"), {Member(event, "camera_id"), Member(event, "camera_version")})
               : res::Tr("camera in its update mode (no status read)");
  } else if (kind == "waiting") {
    text = ShownMessage(Member(event, "message"));
  } else if (kind == "earlier_attempt") {
    text = res::Filled(res::Tr("earlier attempt %s: %s at block %s"),
                  {Member(event, "when"), OutcomeWord(Member(event, "outcome")),
                   std::to_string(JsonNumberMember(event, "blocks_acknowledged").value_or(0))});
  } else if (kind == "file") {
    text = JsonFlagMember(event, "ok").value_or(false)
               ? res::Filled(res::Tr("file %s, version %s, check value %s"),
                        {Member(event, "file"), Member(event, "file_version"), Member(event, "check_value")})
               : res::Filled(res::Tr("file refused: %s"), {ShownFileProblem(Member(event, "problem"))});
  } else if (kind == "progress") {
    text = res::Filled(res::Tr("%s%% (%s blocks)"), {std::to_string(JsonNumberMember(event, "percent").value_or(0)),
                                                 std::to_string(JsonNumberMember(event, "blocks_acknowledged").value_or(0))});
  } else if (kind == "outcome") {
    const std::string message = Member(event, "message");
    text = OutcomeWord(Member(event, "outcome")) + (message.empty() ? std::string() : ": " + ShownMessage(message));
  } else {
    // A kind with no wording of its own is shown by its name.
    text = kind;
  }
  return port + ": " + OneLine(text) + "\n";
}

std::string LiveLine(const PortRun& run, uint32_t nowMs) {
  std::string line = run.port;
  if (!run.cameraId.empty()) line += "  " + run.cameraId + " " + run.versionBefore;
  // Tested before the percentage, so a finished port shows its outcome and not its last progress.
  if (run.Done()) {
    return line + "  " + run.OutcomeText() + (run.message.empty() ? "" : ": " + OneLine(run.MessageText()));
  }
  if (run.percent < 0) return line + "  " + res::Tr("connecting");
  line += "  " + std::to_string(run.percent) + "%";
  // At 0 percent the division would fail, and a start not yet past would make the unsigned
  // difference wrap. Example: 60000 ms spent at 25% gives 60000 * 75 / 25 = 180000 ms left.
  if (run.percent > 0 && nowMs > run.progressStartMs) {
    const uint64_t spent = nowMs - run.progressStartMs;
    line += "  " + res::Filled(res::Tr("%s left"),
                          {ProgressDisplay::Duration(static_cast<uint32_t>(spent * (100 - run.percent) / run.percent))});
  }
  return line;
}

namespace {

// A line that wraps would take two rows, and the redraw moves up one a
// port: the line is cut to the width of a terminal that is not widened.
constexpr size_t kLiveColumns = 79;

}  // namespace

std::string LiveLines::Draw(const std::vector<PortRun>& runs, uint32_t nowMs) {
  std::string text = Clear();
  // The line is cut before the erase sequence is put in front, so the sequence takes up none of
  // the columns.
  for (const PortRun& run : runs) text += "\x1b[2K" + CutToColumns(LiveLine(run, nowMs), kLiveColumns) + "\n";
  drawn = runs.size();
  return text;
}

std::string LiveLines::Clear() {
  // Needed for the first draw: terminals read a count of 0 as 1 and would move up into a row that
  // is not ours.
  if (drawn == 0) return "";
  // Up to the first of the lines, then away with them to the end.
  std::string text = "\x1b[" + std::to_string(drawn) + "F\x1b[J";
  drawn = 0;
  return text;
}
