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
#include "link/wait.h"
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
//
// A stop (Ctrl+C before or after the transfer, SIGTERM, SIGHUP) unwinds: while
// connecting it holds the link's waits (the link answers Cancelled and the
// procedure goes out by its not-found path); once connected every question
// is answered Cancel, so the procedure sends the end command on its way out;
// the run then ends with 130 and its record says "interrupted".
class TerminalUi : public UpdateUi, public StatusView, public WaitHost {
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
    // The run is stopping, `why` being what the user was told ("Ended by
    // SIGTERM."): the record and the outcome line say it.
    std::function<void(const std::string& why)> stopped;
  };

  TerminalUi(UpdateController& controller, const CliOptions& options, SerialBackend& backend,
             Terminal terminal);
  ~TerminalUi() override;

  // The exit status that what the user was shown stands for.
  int ExitStatus() const { return exitStatus; }

  // Ctrl+C is looked at here: from every call of the procedure and from each
  // wake-up of the link's waits while Connect and Download wait. Once the run has its
  // outcome a stop changes nothing: the record, the outcome line and the exit
  // status all say that outcome, and what is left (the end command, the
  // message) is done.
  void SafePoint();
  // WaitHost: a wake-up of a wait (a signal came).
  bool Woken() override;
  // Whether a stop ended (or is ending) the run.
  bool Stopped() const { return stopped; }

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
  bool stopped = false;
  std::string lastStatus;
};
