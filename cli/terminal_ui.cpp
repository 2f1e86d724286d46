// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/terminal_ui.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "camera/camera_link.h"
#include "cli/json_events.h"
#include "link/clock.h"
#include "res/catalogue.h"
#include "res/string_table.h"
#include "workflow/version_text.h"

namespace {

// The dialogs' texts start with a line feed to leave a blank first line in
// the box; on a terminal that is just noise.
std::string Trimmed(const char* text) {
  std::string result = text;
  while (!result.empty() && result.front() == '\n') result.erase(result.begin());
  return result;
}

constexpr int kFileDialogFailed = 3;
// Room for the longest translation (UTF-8 takes up to 3 bytes a character).
constexpr size_t kMessageSize = 512;

}  // namespace

std::string ChosenFilePath(const std::string& given) {
  std::error_code error;
  const std::string path = std::filesystem::absolute(given, error).string();
  return error ? given : path;
}

TerminalUi::TerminalUi(UpdateController& controller, const CliOptions& options, SerialBackend& backend,
                       Terminal terminal)
    : controller(controller),
      options(options),
      backend(backend),
      terminal(std::move(terminal)),
      progress(this->terminal.outIsTty) {
  controller.statusStrip = this;
}

TerminalUi::~TerminalUi() {
  if (controller.statusStrip == this) controller.statusStrip = nullptr;
}

void TerminalUi::Decide(int status) {
  exitStatus = status;
  decided = true;
}

bool TerminalUi::Woken() {
  SafePoint();
  return false;  // a stop while connecting is set on the waiter itself
}

void TerminalUi::SafePoint() {
  if (decided || stopped) return;
  if (terminal.termination) {
    if (const char* name = terminal.termination()) Act(interrupts.Terminate(), name);
  }
  if (!terminal.interrupts) return;
  const uint32_t count = terminal.interrupts();
  Act(interrupts.Check(count, NowMs()), nullptr);
}

void TerminalUi::Act(InterruptPolicy::Action action, const char* signalName) {
  const std::string by = signalName ? std::string(" (") + signalName + ")" : std::string();
  switch (action) {
    case InterruptPolicy::Action::None:
      break;
    case InterruptPolicy::Action::Warn:
      if (terminal.outIsTty) Out() << "\n" << std::flush;
      Err() << res::Tr("Stopping now may leave the camera unusable (it would need the RETRY PROCEDURE of the ReadMe file).\n"
                       "Press Ctrl+C again within 5 seconds to stop anyway; the download goes on.\n")
            << std::flush;
      break;
    case InterruptPolicy::Action::StopDownload:
      if (terminal.outIsTty) Out() << "\n" << std::flush;
      Err() << res::Tr("Stopping the download") << by << ".\n" << std::flush;
      break;
    case InterruptPolicy::Action::QuitNow:
      Interrupted(stage == Stage::Connected, signalName ? std::string("Ended by ") + signalName + "." : N_("Interrupted."));
      break;
  }
}

void TerminalUi::Interrupted(bool sendEnd, const std::string& why) {
  if (terminal.outIsTty) Out() << "\n";
  Out() << std::flush;
  Err() << res::Tr(why) << (sendEnd ? res::Tr(" Ending the connection with the camera.") : "") << "\n" << std::flush;
  stopped = true;
  exitStatus = cli_exit::kInterrupted;
  decided = true;
  if (terminal.stopped) terminal.stopped(why);
  // While connecting the link is inside Connect (or about to be): its waits
  // end and it answers Cancelled. Once connected the questions all answer
  // Cancel, and the procedure's quit path sends the end command.
  if (stage == Stage::Connecting || stage == Stage::Starting) CurrentWaiter().Stop();
}

PortInspector TerminalUi::Inspector() const {
  return terminal.inspectPort ? terminal.inspectPort : SystemPortInspector();
}

Rect TerminalUi::ViewClientRect() {
  SafePoint();
  return Rect{0, 0, 80, 24};
}

void TerminalUi::UpdateView() {
  SafePoint();
  Out() << std::flush;
}

int TerminalUi::ShowPortDialog(int16_t& portIndex) {
  SafePoint();
  if (stopped) return kDialogCancel;
  portIndex = options.portIndex;
  controller.SetStatus(StatusSearching);
  return kDialogOk;
}

int TerminalUi::ShowCancelDialog() {
  SafePoint();
  if (stopped) return kDialogCancel;
  Err() << res::Tr(LoadString(strings::kSelectionCanceled)) << "\n";
  Decide(cli_exit::kQuit);
  return kDialogCancel;
}

int TerminalUi::ShowFileCheckDialog(int16_t variant) {
  SafePoint();
  if (stopped) return kDialogCancel;
  if (variant == 0) {
    // Asking again would only bring the same file: quit.
    Err() << Trimmed(res::Tr(LoadString(strings::kFileWrong))) << "\n" << std::flush;
    Decide(cli_exit::kWrongFile);
    return kDialogCancel;
  }
  if (options.json && !options.yes) {
    // A program reading the JSON lines has no one to answer for it.
    Err() << Trimmed(res::Tr(LoadString(strings::kFirmwareMatches))) << "\n" << res::Tr("Quit") << ": " << res::Tr(kNotAskedWithJson) << ".\n"
          << std::flush;
    Decide(cli_exit::kQuit);
    return kDialogCancel;
  }
  // TRANSLATORS: keep "[y/N]": the answer is read as y or yes in every language.
  Out() << Trimmed(res::Tr(LoadString(strings::kFirmwareMatches))) << "\n" << res::Tr("Continue? [y/N] ") << std::flush;
  if (options.yes) {
    Out() << "y (--yes)\n" << std::flush;
    return kDialogOk;
  }
  if (!terminal.inIsTty || !terminal.readLine) {
    Out() << "\n";
    Err() << res::Tr("No terminal to answer on: Quit.") << "\n" << std::flush;
    Decide(cli_exit::kQuit);
    return kDialogCancel;
  }
  const std::optional<std::string> answer = terminal.readLine();
  SafePoint();  // a Ctrl+C that broke the read quits here
  if (stopped) return kDialogCancel;
  if (!answer) Out() << "\n";
  if (answer && (*answer == "y" || *answer == "Y" || *answer == "yes" || *answer == "YES" || *answer == "Yes")) {
    return kDialogOk;
  }
  Decide(cli_exit::kQuit);
  return kDialogCancel;
}

// The three closing dialogs come after the outcome has been recorded.
void TerminalUi::ShowNotFoundDialog() {
  stage = Stage::Ended;
  link = nullptr;
  if (stopped) return;  // the stop was told; the outcome does not change it
  Decide(cli_exit::kNotFound);
  Err() << res::Tr(LoadString(strings::kCameraNotFound)) << "\n";
  if (portReport) Err() << NotFoundCauses(*portReport, options.portIndex == 0, Inspector());
  if (lineNotes) Err() << lineNotes->Explanation();
  Err() << std::flush;
}

void TerminalUi::ShowSuccessDialog() {
  stage = Stage::Ended;
  link = nullptr;
  if (stopped) return;  // the stop was told; the outcome does not change it
  Decide(cli_exit::kInstalled);
  char text[kMessageSize] = {};
  std::snprintf(text, sizeof text, res::Tr(LoadString(strings::kInstalled)), controller.fileVersion[1],
                controller.fileVersion[2], controller.fileVersion[3]);
  Out() << text << "\n" << std::flush;
}

void TerminalUi::ShowUpdateFailedDialog() {
  stage = Stage::Ended;
  link = nullptr;
  if (stopped) return;  // the stop was told; the outcome does not change it
  Decide(cli_exit::kDownloadFailed);
  Err() << res::Tr(LoadString(strings::kUpdateFailed)) << "\n";
  if (portReport) Err() << VanishedCause(*portReport, blocksReported, Inspector());
  if (lineNotes) Err() << lineNotes->Explanation();
  Err() << std::flush;
}

int TerminalUi::RunFileDialog(const std::string&, const std::string&, const std::string&,
                              std::string& path) {
  // The procedure asks for a file only once it has a connection.
  if (stage == Stage::Connecting) stage = Stage::Connected;
  SafePoint();
  if (stopped) return kDialogCancel;
  if (fileDialogs++ > 0) return kDialogCancel;  // the one file was refused
  std::error_code error;
  // As the file dialog, accept only a file that is there.
  if (!std::filesystem::exists(options.firmwareFile, error)) return kFileDialogFailed;
  path = ChosenFilePath(options.firmwareFile);
  return kDialogOk;
}

void TerminalUi::ShowMessageBox(const std::string& text, const std::string&) {
  SafePoint();
  if (stopped) return;
  if (terminal.errIsTty) Err() << '\a';
  Err() << text << "\n" << std::flush;
  // The file operations' boxes: the file could not be found or read, and
  // the run quits.
  Decide(cli_exit::kUnreadable);
}

void TerminalUi::BeginWaitCursor() { SafePoint(); }

void TerminalUi::EndWaitCursor() { SafePoint(); }

int32_t TerminalUi::Progress(int32_t kind, int32_t percent, int32_t) {
  switch (kind) {
    case ReportStart:
      // Still before the transfer, and the download has sent nothing yet, so
      // ending the connection from here is safe: Ctrl+C quits at once.
      SafePoint();
      if (stopped) {
        // The download has sent nothing yet: the connection ends here, and
        // the download then ends Cancelled without a byte of its own.
        if (link) static_cast<void>(link->Disconnect());  // the run ends either way
        return 0;
      }
      stage = Stage::Downloading;
      interrupts.SetStage(InterruptPolicy::Stage::Downloading);
      Out() << progress.Start(NowMs()) << std::flush;
      break;
    case ReportProgress:
      ++blocksReported;  // one report per block, also for the block that failed
      Out() << progress.Block(percent, NowMs()) << std::flush;
      SafePoint();
      break;
    case ReportDone:
    case ReportFailed:
      Out() << progress.Finish(kind == ReportDone, percent, NowMs()) << std::flush;
      interrupts.SetStage(InterruptPolicy::Stage::AfterDownload);
      stage = Stage::Ended;
      link = nullptr;  // the download has closed the port
      return 1;
    default:
      break;
  }
  return interrupts.StopRequested() ? 0 : 1;
}

std::unique_ptr<CameraLink> TerminalUi::CreateLink() {
  SafePoint();
  if (stopped) return nullptr;
  auto made = std::make_unique<CameraLink>(backend);
  made->searchNamedPort = options.scan;
  link = made.get();
  stage = Stage::Connecting;
  return made;
}

void TerminalUi::Refresh() {
  const std::string& text = controller.statusText;
  if (text.empty() || text == lastStatus) return;
  lastStatus = text;
  Out() << text << "\n" << std::flush;
}
