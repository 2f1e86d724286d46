// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/commands.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <nlohmann/json.hpp>

#include "camera/camera_link.h"
#include "camera/firmware_checksum.h"
#include "cli/file_digests.h"
#include "cli/line_watch.h"
#include "cli/ports_command.h"
#include "cli/json_events.h"
#include "cli/progress_display.h"
#include "cli/text_events.h"
#include "cli/waiting_notice.h"
#include "cli/watching_backend.h"
#include "link/clock.h"
#include "platform/com_port_names.h"
#include "res/catalogue.h"
#include "res/string_table.h"
#include "workflow/firmware_check.h"
#include "workflow/firmware_file.h"
#include "workflow/firmware_image.h"
#include "workflow/history_store.h"
#include "workflow/json_line.h"
#include "workflow/update_controller.h"
#include "workflow/update_history.h"
#include "workflow/version_text.h"

namespace {

// `info` ends at the first stop: the waits end, the link answers Cancelled.
class InfoStop final : public WaitHost {
 public:
  InfoStop(const StopSignals& stops, std::ostream& err) : stops(stops), err(err) {}
  bool Woken() override {
    if (!why.empty()) return true;
    if (const char* name = stops.termination ? stops.termination() : nullptr) {
      why = std::string("Ended by ") + name + ".";
    } else if (stops.interrupts && stops.interrupts() != 0) {
      why = N_("Interrupted.");
    } else {
      return false;
    }
    err << res::Tr(why) << "\n" << std::flush;
    return true;
  }
  std::string why;

 private:
  const StopSignals& stops;
  std::ostream& err;
};

// A host for the length of one command; the stop it leaves is over with it.
class HostedWaits {
 public:
  explicit HostedWaits(WaitHost& host) : waiter(CurrentWaiter()) { waiter.SetHost(&host); }
  ~HostedWaits() {
    waiter.SetHost(nullptr);
    waiter.Resume();
  }
  HostedWaits(const HostedWaits&) = delete;
  HostedWaits& operator=(const HostedWaits&) = delete;

 private:
  Waiter& waiter;
};

// Same pause between the two status reads as the connection makes.
constexpr uint32_t kBetweenReadsMs = 100;

std::string TimeText(const CameraTime& time) {
  if (time.year == 0 && time.day == 0) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year + 1900, time.month + 1,
                time.day, time.hour, time.minute, time.second);
  return text;
}

// The wrong-file message without its leading line feed, and its first line
// alone (what the terminal program says in one line, before the reason):
// `shown` to the user in their language, otherwise in English for the
// history and the JSON lines.
std::string WrongFileText(bool shown = false) {
  std::string wrong = shown ? res::Tr(LoadString(strings::kFileWrong)) : LoadString(strings::kFileWrong);
  while (!wrong.empty() && wrong.front() == '\n') wrong.erase(wrong.begin());
  return wrong;
}
std::string WrongFileLine(bool shown = false) {
  const std::string wrong = WrongFileText(shown);
  return wrong.substr(0, wrong.find('\n'));
}

std::string CountText(int16_t count) { return count < 0 ? "n/a" : std::to_string(count); }

// Reads both records from a camera in its ordinary mode on the open port.
bool ReadStatus(CameraLink& link, StatusSummary& summary, CameraIdentity& identity) {
  // Nothing has answered on this port yet, and the reads are to leave the
  // speed as it is (as the connection does before its status reads).
  link.statusBlock[status_byte::kLinkFlag] = 0;
  link.targetSpeedCode = link.cameraSpeedCode;
  // Both reads publish their outcome: it is read from GetUserResult().
  static_cast<void>(link.ReadSummary(&summary));
  if (link.GetUserResult() != 0) return false;
  PauseMs(kBetweenReadsMs);
  static_cast<void>(link.ReadIdentification(&identity));
  return link.GetUserResult() == 0;
}

// A recorded message as the user reads it: the messages are the string
// table's, some kept without the line feed they start with.
std::string ShownMessage(const std::string& message) {
  if (message.empty()) return message;  // the catalogue's own header is filed under ""
  if (const char* shown = res::Tr(message.c_str()); shown != message) return shown;
  const std::string leading = '\n' + message;
  const std::string shown = res::Tr(leading);
  return shown.substr(shown.front() == '\n' ? 1 : 0);
}

}  // namespace

std::optional<int> RefuseByDigest(const CliOptions& options, const FileDigests& digests, std::ostream& out,
                                  std::ostream& err) {
  if (digests.check.expected.empty()) return std::nullopt;
  int32_t size = 0;
  const std::unique_ptr<FirmwareImage> image = FirmwareImage::Load(options.firmwareFile, &size);
  if (!image) return std::nullopt;  // the run tells, as for any file it cannot read
  UpdateController controller(nullptr);
  const FirmwareFileCheck check = CheckFirmwareFile(controller, *image, size, &digests.check);
  // Only the digest is judged here; a wrong header or size is the run's, after
  // it has connected, as ever.
  if (!check.headerRight || !check.sizeRight || check.digestRight) return std::nullopt;
  err << WrongFileLine(true) << " (" << ShownFileProblem(check.problem) << ")\n" << std::flush;
  if (options.json) {
    UpdateAttempt attempt;
    attempt.filePath = ChosenFilePath(options.firmwareFile);
    attempt.fileSha256 = check.sha256;
    attempt.fileProblem = check.problem;
    attempt.outcome = UpdateAttempt::Outcome::WrongFile;
    attempt.message = WrongFileText();
    // No history: the camera was never touched.
    JsonUpdateEvents events(out, nullptr, {});
    events.sums = &digests.sums;
    events.FileChecked(attempt);
    events.Finished(attempt);
  }
  return cli_exit::kWrongFile;
}

int RunUpdateCommand(const CliOptions& options, SerialBackend& backend, TerminalUi::Terminal terminal,
                     UpdateRecorder* recorder, const FileDigests* digests) {
  WatchingBackend watching(backend);
  UpdateController controller(nullptr);
  const DigestCheck* digestCheck = digests ? &digests->check : nullptr;
  // Without --json the checked file is shown on the terminal.
  TextUpdateEvents text(*terminal.out, *terminal.err, recorder, digestCheck);
  controller.recorder = options.json ? recorder : &text;
  controller.digestCheck = digestCheck;
  theController = &controller;
  int status = cli_exit::kNotFound;
  {
    TerminalUi ui(controller, options, watching, std::move(terminal));
    ui.portReport = &watching.report;
    ui.lineNotes = &watching.notes;
    {
      const HostedWaits hosted(ui);
      controller.RunUpdate(ui);
    }
    status = ui.ExitStatus();
  }
  theController = nullptr;
  return status;
}

int RunInfoCommand(const CliOptions& options, SerialBackend& backend, std::ostream& out, std::ostream& err,
                   const PortInspector& inspect, HistoryStore* history,
                   const std::function<AdapterPlace(const std::string& port)>& placeOf, const StopSignals& stops) {
  WatchingBackend watching(backend);
  CameraLink link(watching);
  InfoStop stop(stops, err);
  std::optional<HostedWaits> hosted;
  hosted.emplace(stop);
  StatusSummary summary;
  char text[kIdentTextSize] = {};
  CameraIdentity identity;
  identity.text = text;

  bool found = false;
  bool waiting = false;
  int port = 0;
  const int first = options.portIndex == 0 ? 1 : options.portIndex;
  const int last = options.portIndex == 0 ? 9 : options.portIndex;
  for (int n = first; n <= last && !found && !waiting; ++n) {
    if (link.OpenPort(n) != LinkResult::Ok) continue;
    found = ReadStatus(link, summary, identity);
    if (!found) {
      // A camera left in its update mode answers no status query, only the
      // handshake. Nothing follows it: the end command would have the
      // camera start a firmware it does not hold whole.
      link.Handshake();
      waiting = link.linkResult == LinkResult::Ok;
    }
    static_cast<void>(link.ClosePort());  // always Ok
    if (found || waiting) port = n;
    if (StopHolds()) break;
  }
  const bool stopped = StopHolds();
  hosted.reset();
  if (stopped) {
    if (options.json) out << JsonOutcomeLine("interrupted", stop.why, cli_exit::kInterrupted);
    return cli_exit::kInterrupted;
  }
  if (waiting) {
    const std::string name = "COM" + std::to_string(port);
    if (!options.json) out << res::Tr("Port") << ": " << name << "\n";
    std::ostream& text = options.json ? err : out;
    TellCameraWaiting(text, options.json ? &out : nullptr, history, placeOf ? placeOf(name) : AdapterPlace{name, "", ""},
                      "");
    if (options.json) out << JsonOutcomeLine("waiting", kCameraWaitingText, 0);
    return 0;
  }
  if (!found) {
    err << res::Tr(LoadString(strings::kCameraNotFound)) << "\n"
        << NotFoundCauses(watching.report, options.portIndex == 0, inspect ? inspect : SystemPortInspector())
        << watching.notes.Explanation();
    if (options.json) out << JsonOutcomeLine("not-found", LoadString(strings::kCameraNotFound), cli_exit::kNotFound);
    return cli_exit::kNotFound;
  }

  char version[4];
  CameraVersionCharacters(summary.firmwareDigits, version);
  if (options.json) {
    // A count the camera marks as not valid is null.
    const auto count = [](int16_t value) { return value < 0 ? Json() : Json(value); };
    out << JsonLine(Json{{"event", "camera"},
                         {"port", "COM" + std::to_string(port)},
                         {"device", ResolveComPort(port).value_or("")},
                         {"camera_id", std::string(text)},
                         {"camera_version", ShownVersion(version)},
                         {"clock", TimeText(summary.time)},
                         {"primary_count", count(summary.primaryCount)},
                         {"selected_count", count(summary.selectedCount)},
                         {"picture_width", summary.imageWidth},
                         {"picture_height", summary.imageHeight}})
        << JsonOutcomeLine("ok", "", 0);
    return 0;
  }
  out << res::Tr("Port") << ": COM" << port << "\n"
      << res::Tr(LoadString(strings::kCameraIdLabel)) << ": " << (text[0] ? text : "---") << "\n"
      << res::Tr(LoadString(strings::kFirmwareVersionLabel)) << ": " << ShownVersion(version) << "\n"
      << res::Tr("Clock") << ": " << TimeText(summary.time) << "\n"
      << res::Tr("Counts") << ": " << CountText(summary.primaryCount) << ", " << CountText(summary.selectedCount) << "\n"
      << res::Tr("Picture size") << ": " << summary.imageWidth << " x " << summary.imageHeight << "\n";
  return 0;
}

int RunPortsCommand(const CliOptions& options, std::ostream& out, const PortSystem& system) {
  const std::vector<PortDetails> ports = InspectComPorts(system);
  out << (options.json ? PortsJson(ports) : PortsText(ports));
  return 0;
}

int RunCheckCommand(const CliOptions& options, std::ostream& out, std::ostream& err) {
  const FileDigests digests = PublishedDigests(options, err);
  int32_t size = 0;
  std::unique_ptr<FirmwareImage> image = FirmwareImage::Load(options.firmwareFile, &size);
  // The file line: null version and check value until the file passed.
  const auto fileLine = [&](bool ok, Json version = Json(), Json checkValue = Json()) {
    return Json{{"event", "file"},
                {"file", options.firmwareFile},
                {"ok", ok},
                {"file_version", std::move(version)},
                {"check_value", std::move(checkValue)}};
  };
  if (!image) {
    if (options.json) {
      Json line = fileLine(false);
      AddDigestMembers(line, "", digests.sums);
      out << JsonLine(line)
          << JsonOutcomeLine("file-unreadable", LoadString(strings::kFileReadError), cli_exit::kUnreadable);
    }
    err << res::Tr(LoadString(strings::kFileReadError)) << " (" << options.firmwareFile << ")\n";
    return cli_exit::kUnreadable;
  }
  UpdateController controller(nullptr);
  const FirmwareFileCheck check = CheckFirmwareFile(controller, *image, size, &digests.check);
  if (!check.Good()) {
    if (options.json) {
      Json line = fileLine(false);
      AddDigestMembers(line, check.sha256, digests.sums);
      line["problem"] = check.problem;
      out << JsonLine(line) << JsonOutcomeLine("wrong-file", WrongFileLine(), cli_exit::kWrongFile);
    }
    err << WrongFileLine(true) << " (" << ShownFileProblem(check.problem) << ")\n";
    return cli_exit::kWrongFile;
  }

  FirmwareChecksum checksum;
  for (int block = 0; block < protocol::kFirmwareBlocks; ++block) {
    checksum.Fold(image->Image() + static_cast<size_t>(block) * protocol::kFirmwareBlockSize);
  }
  if (options.json) {
    Json line = fileLine(true, ShownVersion(check.version), CheckValueText(checksum.Value()));
    AddDigestMembers(line, check.sha256, digests.sums);
    out << JsonLine(line) << JsonOutcomeLine("ok", "", 0);
    return 0;
  }
  out << res::Tr(LoadString(strings::kFirmwareVersionLabel)) << ": " << ShownVersion(check.version) << "\n"
      << res::Tr("Check value") << ": " << CheckValueText(checksum.Value()) << "\n"
      << Sha256Line(check.sha256, digests.check);
  return 0;
}

int RunHistoryCommand(const CliOptions& options, HistoryStore& store, std::ostream& out, std::ostream& err) {
  std::vector<HistoryRecord> records;
  std::vector<std::string> warnings;
  const bool read = ReadHistory(store, records, warnings);
  for (const std::string& warning : warnings) err << "jt605fw-cli: " << warning << "\n";
  if (!read) {
    if (options.json) out << JsonOutcomeLine("unreadable", warnings.empty() ? "" : warnings.back(), 1);
    return 1;
  }
  for (const HistoryRecord& r : records) {
    const UpdateAttempt& a = r.attempt;
    if (options.json) {
      Json line{{"event", "record"}};
      AddRecordMembers(line, r);
      out << JsonLine(line);
      continue;
    }
    std::string message = ShownMessage(a.message);
    for (char& c : message) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    out << r.when << "  " << r.program << " " << r.programVersion << "  "
        << (a.port.empty() ? a.portChosen : a.port) << (r.device.empty() ? "" : " (" + r.device + ")") << "\n"
        << "  " << res::Filled(res::Tr("camera: %s  version %s"), {a.cameraId.empty() ? "---" : a.cameraId,
                                                                  a.cameraVersion.empty() ? "---" : a.cameraVersion})
        << "\n";
    if (!a.filePath.empty()) {
      out << "  " << res::Filled(res::Tr("file: %s"), {a.filePath});
      if (a.fileChecked)
        out << "  " << res::Filled(res::Tr("version %s  check value %s"),
                                   {a.fileVersion, CheckValueText(static_cast<uint16_t>(a.checkValue))});
      out << "\n";
    }
    // A run that was killed leaves the record of the last step it reached.
    const bool unfinished = a.outcome == UpdateAttempt::Outcome::Unfinished;
    if (unfinished) {
      message = res::Tr("no outcome was recorded (the program was killed or the computer stopped, or it still runs)");
    }
    out << "  " << res::Tr(OutcomeName(a.outcome)) << ": " << message << "\n"
        << "  "
        << res::Filled(res::Tr(unfinished ? N_("blocks acknowledged: at least %s of %s  duration %s")
                                          : N_("blocks acknowledged: %s of %s  duration %s")),
                       {std::to_string(a.blocksAcknowledged), std::to_string(protocol::kFirmwareBlocks),
                        ProgressDisplay::Duration(a.durationMs)})
        << "\n";
  }
  if (options.json) {
    Json line = JsonOutcome("ok", "", 0);
    line["records"] = records.size();
    line["skipped"] = warnings.size();
    out << JsonLine(line);
  } else if (records.empty()) {
    err << res::Filled(res::Tr("No update has been recorded in %s."), {store.Location()}) << "\n";
  }
  return 0;
}
