// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/json_events.h"

#include <nlohmann/json.hpp>

#include "camera/camera_link.h"
#include "cli/cli_options.h"
#include "cli/file_digests.h"

// Turns the calls an update run makes on its recorder into JSON lines, and maps outcomes to exit
// statuses. Connected, FileChecked and Progress write and flush their own lines, while Finished
// and Stopped both end in Outcome, where outcomeWritten lets only the first of them write the
// closing line. JsonOutcome builds the members common to closing objects, and Outcome adds the
// counts of the attempt. lastPercent and outcomeWritten are not reset, so one object serves one
// run.
int ExitStatusOf(UpdateAttempt::Outcome outcome) {
  using Outcome = UpdateAttempt::Outcome;
  switch (outcome) {
    case Outcome::Installed: return cli_exit::kInstalled;
    case Outcome::NotFound: return cli_exit::kNotFound;
    case Outcome::WrongFile: return cli_exit::kWrongFile;
    case Outcome::SameVersion:
    case Outcome::Cancelled: return cli_exit::kQuit;
    case Outcome::Failed: return cli_exit::kDownloadFailed;
    case Outcome::FileNotFound:
    case Outcome::FileUnreadable: return cli_exit::kUnreadable;
    case Outcome::Interrupted: return cli_exit::kInterrupted;
    case Outcome::Unfinished:
    // Unfinished and Unknown leave the switch and get the same status as NotFound. With no default
    // label, a compiler can warn when a new outcome is not listed.
    case Outcome::Unknown: break;
  }
  return cli_exit::kNotFound;
}

Json JsonOutcome(const std::string& outcome, const std::string& message, int exitStatus) {
  return Json{{"event", "outcome"}, {"outcome", outcome}, {"message", message}, {"exit_status", exitStatus}};
}

std::string JsonOutcomeLine(const std::string& outcome, const std::string& message, int exitStatus) {
  return JsonLine(JsonOutcome(outcome, message, exitStatus));
}

JsonUpdateEvents::JsonUpdateEvents(std::ostream& out, UpdateRecorder* next,
                                   std::function<std::string(const std::string&)> deviceOf)
    : out(out), next(next), deviceOf(std::move(deviceOf)) {}

void JsonUpdateEvents::Started(const UpdateAttempt& a) {
  if (next) next->Started(a);
}

void JsonUpdateEvents::Connected(const UpdateAttempt& a) {
  if (next) next->Connected(a);
  out << JsonLine(Json{{"event", "connected"},
                       {"port_chosen", a.portChosen},
                       {"port", a.port},
                       {"device", deviceOf ? deviceOf(a.port) : ""}});
  // An empty cameraVersion means that no status was read; camera_id and camera_version are then
  // null, not empty strings.
  const bool statusRead = !a.cameraVersion.empty();
  out << JsonLine(Json{{"event", "camera"},
                       {"status_read", statusRead},
                       {"camera_id", statusRead ? Json(a.cameraId) : Json()},
                       {"camera_version", statusRead ? Json(a.cameraVersion) : Json()}})
      << std::flush;
}

void JsonUpdateEvents::FileChecked(const UpdateAttempt& a) {
  if (next) next->FileChecked(a);
  const bool ok = a.fileChecked;
  Json line{{"event", "file"},
            {"file", a.filePath},
            {"ok", ok},
            {"file_version", ok ? Json(a.fileVersion) : Json()},
            {"check_value", ok ? Json(CheckValueText(static_cast<uint16_t>(a.checkValue))) : Json()}};
  // A null sums is replaced by an empty listing, which lives until the call returns.
  AddDigestMembers(line, a.fileSha256, sums ? *sums : SumsListing{});
  if (!ok && !a.fileProblem.empty()) line["problem"] = a.fileProblem;
  out << JsonLine(line) << std::flush;
}

void JsonUpdateEvents::Progress(const UpdateAttempt& a, int kind, int percent) {
  if (next) next->Progress(a, kind, percent);
  // Once per percent: at the start (0) and whenever the figure moves on.
  if (kind != ReportStart && kind != ReportProgress) return;
  // lastPercent starts at -1, so the first 0 is written. Reports of 0, 0, 1, 1, 2 give lines for
  // 0, 1 and 2.
  if (percent == lastPercent) return;
  lastPercent = percent;
  out << JsonLine(Json{{"event", "progress"}, {"percent", percent}, {"blocks_acknowledged", a.blocksAcknowledged}})
      << std::flush;
}

void JsonUpdateEvents::Finished(const UpdateAttempt& a) {
  if (next) next->Finished(a);
  Outcome(a);
}

void JsonUpdateEvents::Stopped(const std::string& why) {
  // No attempt exists here, so a default one supplies the block count and duration. `next` is not
  // told of it.
  UpdateAttempt never;
  never.outcome = UpdateAttempt::Outcome::Interrupted;
  never.message = why;
  Outcome(never);
}

void JsonUpdateEvents::Outcome(const UpdateAttempt& a) {
  if (outcomeWritten) return;
  outcomeWritten = true;
  // The exit status comes from the same outcome as the name, so the two members cannot disagree.
  Json line = JsonOutcome(OutcomeName(a.outcome), a.message, ExitStatusOf(a.outcome));
  line["blocks_acknowledged"] = a.blocksAcknowledged;
  line["duration_ms"] = a.durationMs;
  // With --json the same-version question is never asked, so this outcome is
  // always the declined one.
  if (a.outcome == UpdateAttempt::Outcome::SameVersion) line["reason"] = kNotAskedWithJson;
  out << JsonLine(line) << std::flush;
}
