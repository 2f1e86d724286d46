// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/interrupt_policy.h"
#include "cli/line_watch.h"
#include "cli/port_report.h"
#include "cli/progress_display.h"
#include "workflow/update_controller.h"
#include "workflow/update_ui.h"

class CameraLink;
class SerialBackend;

// The file of the command line as the run names it: its full path.
std::string ChosenFilePath(const std::string& given);

// The update procedure's dialogs as terminal text. The answers come from the
// command line: the port and the file are given, a wrong or unreadable file
// is not asked for again, and the one real question (same version) is asked
// on the terminal or answered by --yes.
class TerminalUi : public UpdateUi, public StatusView {
 public:
  struct Terminal {
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
    bool outIsTty = false;
    bool errIsTty = false;
    bool inIsTty = false;
    // One answer line; none at end of input or when a signal broke the read.
    std::function<std::optional<std::string>()> readLine;
    // SIGINTs so far (the handler only counts).
    std::function<uint32_t()> interrupts;
    // The name of the signal that told the program to end ("SIGTERM"), or
    // null while none came.
    std::function<const char*()> termination;
    // The facts about COMn for the messages (the system's when not set).
    PortInspector inspectPort;
    // Ends the program at once with this status (after Ctrl+C), `why` being
    // what the user was told ("Ended by SIGTERM.").
    std::function<void(int status, const std::string& why)> quitNow;
  };

  TerminalUi(UpdateController& controller, const CliOptions& options, SerialBackend& backend,
             Terminal terminal);
  ~TerminalUi() override;

  // The exit status that what the user was shown stands for.
  int ExitStatus() const { return exitStatus; }

  // Ctrl+C is looked at here: from every call of the procedure and from the
  // link's idle hook while Connect and Download wait. Once the run has its
  // outcome a stop changes nothing: the record, the outcome line and the exit
  // status all say that outcome, and what is left (the end command, the
  // message) is done.
  void SafePoint();

  // UpdateUi
  Rect ViewClientRect() override;
  void UpdateView() override;
  int ShowPortDialog(int16_t& portIndex) override;
  int ShowCancelDialog() override;
  int ShowFileCheckDialog(int16_t variant) override;
  void ShowNotFoundDialog() override;
  void ShowSuccessDialog() override;
  void ShowUpdateFailedDialog() override;
  int RunFileDialog(const std::string& description, const std::string& pattern,
                    const std::string& initialName, std::string& path) override;
  void ShowMessageBox(const std::string& text, const std::string& caption) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  int32_t Progress(int32_t kind, int32_t percent, int32_t reserved) override;
  std::unique_ptr<CameraLink> CreateLink() override;

  // StatusView: the status line is printed whenever it changes.
  void Refresh() override;

  // What the line showed (refused breaks, frame errors), told after a failure.
  const LineNotes* lineNotes = nullptr;
  // What went wrong with the ports (kept by the front end's backend wrapper).
  const PortReport* portReport = nullptr;

 private:
  // Where the run is, for what Ctrl+C may do.
  enum class Stage { Starting, Connecting, Connected, Downloading, Ended };

  void Interrupted(bool sendEnd, const std::string& why);
  // The run has its outcome, and the exit status that stands for it.
  void Decide(int status);
  void Act(InterruptPolicy::Action action, const char* signalName);
  PortInspector Inspector() const;
  std::ostream& Out() { return *terminal.out; }
  std::ostream& Err() { return *terminal.err; }

  UpdateController& controller;
  const CliOptions& options;
  SerialBackend& backend;
  Terminal terminal;

  Stage stage = Stage::Starting;
  CameraLink* link = nullptr;  // valid from CreateLink while Connecting/Connected
  InterruptPolicy interrupts;
  ProgressDisplay progress;
  int fileDialogs = 0;
  int blocksReported = 0;
  int exitStatus = cli_exit::kNotFound;
  bool decided = false;
  std::string lastStatus;
};
