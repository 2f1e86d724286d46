// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/json_events.h"

#include <cstdio>

#include "camera/camera_link.h"
#include "cli/cli_options.h"
#include "cli/file_digests.h"
#include "workflow/json_line.h"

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
    case Outcome::Unknown: break;
  }
  return cli_exit::kNotFound;
}

std::string JsonOutcomeLine(const std::string& outcome, const std::string& message, int exitStatus) {
  return JsonLine()
      .Text("event", "outcome")
      .Text("outcome", outcome)
      .Text("message", message)
      .Number("exit_status", exitStatus)
      .Line();
}

JsonUpdateEvents::JsonUpdateEvents(std::ostream& out, UpdateRecorder* next,
                                   std::function<std::string(const std::string&)> deviceOf)
    : out(out), next(next), deviceOf(std::move(deviceOf)) {}

void JsonUpdateEvents::Started(const UpdateAttempt& a) {
  if (next) next->Started(a);
}

void JsonUpdateEvents::Connected(const UpdateAttempt& a) {
  if (next) next->Connected(a);
  out << JsonLine()
             .Text("event", "connected")
             .Text("port_chosen", a.portChosen)
             .Text("port", a.port)
             .Text("device", deviceOf ? deviceOf(a.port) : "")
             .Line();
  JsonLine camera;
  camera.Text("event", "camera").Flag("status_read", !a.cameraVersion.empty());
  if (a.cameraVersion.empty()) {
    camera.Null("camera_id").Null("camera_version");
  } else {
    camera.Text("camera_id", a.cameraId).Text("camera_version", a.cameraVersion);
  }
  out << camera.Line() << std::flush;
}

void JsonUpdateEvents::FileChecked(const UpdateAttempt& a) {
  if (next) next->FileChecked(a);
  JsonLine line;
  line.Text("event", "file").Text("file", a.filePath).Flag("ok", a.fileChecked);
  if (a.fileChecked) {
    line.Text("file_version", a.fileVersion).Text("check_value", CheckValueText(static_cast<uint16_t>(a.checkValue)));
  } else {
    line.Null("file_version").Null("check_value");
  }
  AddDigestMembers(line, a.fileSha256, sums ? *sums : SumsListing{});
  if (!a.fileChecked && !a.fileProblem.empty()) line.Text("problem", a.fileProblem);
  out << line.Line() << std::flush;
}

void JsonUpdateEvents::Progress(const UpdateAttempt& a, int kind, int percent) {
  if (next) next->Progress(a, kind, percent);
  // Once per percent: at the start (0) and whenever the figure moves on.
  if (kind != ReportStart && kind != ReportProgress) return;
  if (percent == lastPercent) return;
  lastPercent = percent;
  out << JsonLine()
             .Text("event", "progress")
             .Number("percent", percent)
             .Number("blocks_acknowledged", a.blocksAcknowledged)
             .Line()
      << std::flush;
}

void JsonUpdateEvents::Finished(const UpdateAttempt& a) {
  if (next) next->Finished(a);
  out << JsonLine()
             .Text("event", "outcome")
             .Text("outcome", OutcomeName(a.outcome))
             .Text("message", a.message)
             .Number("exit_status", ExitStatusOf(a.outcome))
             .Number("blocks_acknowledged", a.blocksAcknowledged)
             .Number("duration_ms", a.durationMs)
             .Line()
      << std::flush;
}
