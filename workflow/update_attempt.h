// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

// What one update run found and did, as the history keeps it and the
// terminal program's --json output shows it. The update procedure fills it
// in as the run goes on.
struct UpdateAttempt {
  // How the run ended: one value per way the user can be told.
  enum class Outcome {
    Unfinished,     // no outcome yet: still running, or it never got one (killed)
    Unknown,        // a name this version does not know (from a later one)
    Installed,      // the success message
    Failed,         // the download failed
    NotFound,       // the camera was not found
    WrongFile,      // header text or size wrong, then Quit
    SameVersion,    // the camera already has the file's version, then Quit
    Cancelled,      // the file choice was cancelled, then Quit
    FileNotFound,   // the file dialog failed
    FileUnreadable, // the file could not be read
    Interrupted     // the front end was stopped (Ctrl+C) before an outcome
  };

  std::chrono::system_clock::time_point started;
  std::string id;          // the same in every history record of the attempt
  std::string portChosen;  // "AUTO" or "COM1".."COM9"
  std::string port;        // the port the camera answered on; empty when none
  std::string cameraId;    // identification text; empty when not read
  std::string cameraVersion;  // "1.05"; empty when not read (answered at once)
  // The camera answered the handshake at once: it was already in its
  // update mode, waiting for firmware.
  bool cameraWaiting = false;
  std::string filePath;
  std::string fileVersion;    // "1.02"; empty when the file was not read or wrong
  bool fileChecked = false;   // the file passed its header and size checks
  int32_t checkValue = -1;    // 0..0xFFFF once the file passed, else -1
  std::string fileSha256;     // lower-case hex, when the front end asked for it
  std::string fileProblem;    // why the file was refused; empty when it passed
  bool downloadStarted = false;  // the download's first report came
  Outcome outcome = Outcome::Unfinished;
  std::string message;        // the outcome as the user was told it
  int32_t blocksAcknowledged = 0;
  uint32_t durationMs = 0;    // from the port choice to the outcome (or to the latest step)
};

// "installed", "failed", "not-found", "wrong-file", "same-version",
// "cancelled", "file-not-found", "file-unreadable", "interrupted";
// "unfinished" while running; "unknown" for a name not in this list.
const char* OutcomeName(UpdateAttempt::Outcome outcome);
UpdateAttempt::Outcome OutcomeFromName(const std::string& name);

// A new attempt's id: 16 hexadecimal digits, random, so that two programs
// starting in the same millisecond still keep their records apart.
std::string NewAttemptId();

// A check value as people see it: "0x1A2B".
std::string CheckValueText(uint16_t value);

// "COM3" for 3, "AUTO" for 0.
std::string PortName(int portIndex);
