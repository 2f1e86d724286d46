// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/multi_summary.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cli/cli_options.h"
#include "cli/progress_display.h"
#include "cli/text_layout.h"
#include "res/catalogue.h"

// Gathers what is known of each port and reduces it to an exit status, a table and a JSON summary.
// Take copies the child's events into the PortRun, while MultiRun and PlanPorts set the outcome of
// ports that never got a child, and MultiRun sets the end of a child. The readers ask for the
// outcome first and fall back on the end, because a child tells its outcome before it exits.
// Counts decides for both the failed port and the exit status which ports matter, so the two
// agree.
bool PortRun::Take(const Json& event, uint32_t nowMs) {
  const std::optional<std::string> kind = JsonTextMember(event, "event");
  // MultiRun::Line then keeps the line with the child's error text.
  if (!kind) return false;
  if (*kind == "camera") {
    statusRead = JsonFlagMember(event, "status_read").value_or(false);
    cameraId = JsonTextMember(event, "camera_id").value_or("");
    versionBefore = JsonTextMember(event, "camera_version").value_or("");
  } else if (*kind == "file") {
    fileVersion = JsonTextMember(event, "file_version").value_or("");
  } else if (*kind == "progress") {
    const int next = static_cast<int>(JsonNumberMember(event, "percent").value_or(0));
    // Has to come before percent is set, as -1 marks the first progress event. The time left is
    // reckoned from here, so connecting does not count.
    if (percent < 0) progressStartMs = nowMs;
    percent = next;
    // An event without the count leaves the last known one standing.
    blocks = static_cast<int>(JsonNumberMember(event, "blocks_acknowledged").value_or(blocks));
  } else if (*kind == "outcome") {
    // Never left empty by an event without a name, since an empty outcome means that none was
    // told.
    outcome = JsonTextMember(event, "outcome").value_or("unknown");
    message = JsonTextMember(event, "message").value_or("");
    // A missing status becomes a failure, not a success.
    exitStatus = static_cast<int>(JsonNumberMember(event, "exit_status").value_or(cli_exit::kNotFound));
    blocks = static_cast<int>(JsonNumberMember(event, "blocks_acknowledged").value_or(blocks));
    durationMs = JsonNumberMember(event, "duration_ms").value_or(-1);
    endMs = nowMs;
  }
  // Kinds not handled above are still valid events and change nothing.
  return true;
}

namespace {

// The outcome names are words in the user's language, while the JSON keeps
// the names: the children's are marked where they are named
// (workflow/update_attempt.cpp), these two are the parent's own.
[[maybe_unused]] constexpr const char* kParentOutcomes[] = {N_("skipped"), N_("not-started")};

}  // namespace

std::string OutcomeWord(const std::string& outcome) { return res::Tr(outcome); }

std::string ShownMessage(const std::string& english) {
  const std::string shown = res::Tr(english);
  // A text that comes back unchanged is taken as absent from the catalogue.
  if (shown != english) return shown;
  // The string table's texts that open with a line break come without it.
  const std::string opening = "\n" + english;
  // Second try with the line break in front: if "\nabc" has a translation "\nxyz", the result is
  // "xyz".
  const std::string broken = res::Tr(opening);
  return broken != opening && broken.front() == '\n' ? broken.substr(1) : english;
}

std::string PortRun::MessageText() const { return shownMessage.empty() ? ShownMessage(message) : shownMessage; }

std::string PortRun::OutcomeText() const {
  if (outcome == "not-found") return res::Tr("no camera");
  if (!outcome.empty()) return OutcomeWord(outcome);
  if (end) return res::Filled(res::Tr("ended without an outcome (%s)"), {end->Text()});
  return res::Tr("running");
}

int PortRun::Status() const {
  if (!outcome.empty()) return exitStatus;
  // An exit of 0 without an outcome does not pass for an installation. A child that did not exit
  // by itself gives 128 plus its number, so 9 becomes 137.
  if (end) return end->exited ? (end->status == 0 ? cli_exit::kNotFound : end->status) : 128 + end->status;
  return cli_exit::kInterrupted;
}

namespace {

// A skipped port never counts. One without a camera is left out only with --port all; for a port
// the user named it is a failure.
bool Counts(const PortRun& run, bool everyPort) {
  if (run.outcome == "skipped") return false;
  return !(everyPort && run.outcome == "not-found");
}

}  // namespace

const PortRun* FirstFailure(const std::vector<PortRun>& runs, bool everyPort) {
  for (const PortRun& run : runs) {
    if (Counts(run, everyPort) && run.Status() != cli_exit::kInstalled) return &run;
  }
  return nullptr;
}

int MultiExitStatus(const std::vector<PortRun>& runs, bool everyPort) {
  if (const PortRun* failed = FirstFailure(runs, everyPort)) return failed->Status();
  // Reached when no counted port failed. If none counted at all, as with an empty list, no camera
  // was found.
  const bool anyCamera = std::any_of(runs.begin(), runs.end(), [everyPort](const PortRun& run) {
    return Counts(run, everyPort);
  });
  return anyCamera ? cli_exit::kInstalled : cli_exit::kNotFound;
}

namespace {

std::string VersionChange(const PortRun& run) {
  // The old version is unknown when no status was read; an installation then shows "? → 1.06".
  if (run.versionBefore.empty()) return run.outcome == "installed" ? "? → " + run.fileVersion : "-";
  if (run.outcome == "installed") return run.versionBefore + " → " + run.fileVersion;
  return run.versionBefore;
}

int64_t Taken(const PortRun& run) {
  // The child's own count goes first. The measured time needs an ended child, so skipped ports and
  // those not started give -1, shown as "-" in the table and null in JSON.
  if (run.durationMs >= 0) return run.durationMs;
  if (run.endMs >= run.startMs && run.end) return run.endMs - run.startMs;
  return -1;
}

}  // namespace

std::string SummaryTable(const std::vector<PortRun>& runs) {
  // Columns are counted as a terminal shows them, not in bytes: "→" is
  // three bytes and one column, a Japanese heading two columns a character.
  std::vector<std::vector<std::string>> rows{{res::Tr("port"), res::Tr("device"), res::Tr("camera"),
                                              res::Tr("version"), res::Tr("outcome"), res::Tr("time")}};
  for (const PortRun& run : runs) {
    const int64_t taken = Taken(run);
    std::string outcome = run.OutcomeText();
    // The table has no message column, so the reason for skipping joins the outcome.
    if (run.outcome == "skipped") outcome += ": " + run.MessageText();
    rows.push_back({run.port, run.device.empty() ? "-" : run.device,
                    run.cameraId.empty() ? (run.statusRead || run.versionBefore.empty() ? "-" : "?") : run.cameraId,
                    VersionChange(run), outcome,
                    taken < 0 ? "-" : ProgressDisplay::Duration(static_cast<uint32_t>(taken))});
  }
  std::vector<size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Columns(row[c]));
  }
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // Two spaces part the columns, and the last one gets no padding. In a column 6 wide, "COM1"
      // is followed by 6 - 4 + 2 = 4 spaces. The width is the largest in its column, so the
      // subtraction cannot wrap.
      if (c + 1 < row.size()) line += std::string(widths[c] - Columns(row[c]) + 2, ' ');
    }
    text += line + "\n";
  }
  return text;
}

Json SummaryJson(const std::vector<PortRun>& runs) {
  Json rows = Json::array();
  for (const PortRun& run : runs) {
    const bool installed = run.outcome == "installed";
    const int64_t taken = Taken(run);
    // Outcome and message stay untranslated here, unlike in the table. Without an installation,
    // version_after repeats the version before, or is null when that is unknown.
    rows.push_back(Json{{"port", run.port},
                        {"device", run.device},
                        {"camera_id", run.cameraId.empty() ? Json() : Json(run.cameraId)},
                        {"version_before", run.versionBefore.empty() ? Json() : Json(run.versionBefore)},
                        {"version_after", installed ? Json(run.fileVersion)
                                                    : run.versionBefore.empty() ? Json() : Json(run.versionBefore)},
                        {"outcome", run.outcome.empty() ? Json() : Json(run.outcome)},
                        {"message", run.message},
                        {"exit_status", run.Status()},
                        {"blocks_acknowledged", run.blocks},
                        {"duration_ms", taken < 0 ? Json() : Json(taken)},
                        {"ended", run.end && run.outcome.empty() ? Json(run.end->Text()) : Json()}});
  }
  return Json{{"event", "summary"}, {"ports", rows}};
}
