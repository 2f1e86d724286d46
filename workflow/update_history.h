// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "workflow/json_line.h"
#include "workflow/update_attempt.h"
#include "workflow/update_recorder.h"

class HistoryStore;

// The front end's name and version, and how it names the device behind a
// COM port, for the records it leaves.
struct ProgramIdentity {
  std::string name;     // "jt605fw-cli", "jt605fw"
  std::string version;  // "1.0.0"
  // "/dev/ttyUSB0" for "COM1"; empty when unknown. May be empty itself.
  std::function<std::string(const std::string& port)> deviceOf;
  // The USB serial number of the adapter behind "COM1" ("A50285BI"); empty
  // where the system does not tell it. May be empty itself.
  std::function<std::string(const std::string& port)> serialOf;
};

// One record of the history file: the attempt and who made it.
struct HistoryRecord {
  std::string when;  // UTC, ISO 8601: "2026-12-21T04:05:06.789Z"
  std::string program;
  std::string programVersion;
  std::string device;
  std::string serial;  // the adapter's USB serial number; empty when unknown
  UpdateAttempt attempt;
};

// Writes the attempt's record as it goes on: when the port is chosen, when
// the camera answered, when a file was checked, when the download starts
// and every kBlocksPerRecord blocks of it, and at the outcome. Each is a
// whole record under the attempt's id and the last one read stands for the
// attempt, so a program that was killed leaves its attempt "unfinished" at
// the block it had reached. A record that cannot be written is a warning
// through `warn` (once an attempt), never a failed update.
class UpdateHistory : public UpdateRecorder {
 public:
  // Every 32 blocks is about every 3.3 s of the transfer; each record is
  // written in the pause the protocol makes before the next block anyway.
  static constexpr int32_t kBlocksPerRecord = 32;

  UpdateHistory(HistoryStore& store, ProgramIdentity program,
                std::function<void(const std::string&)> warn);
  void Started(const UpdateAttempt& attempt) override;
  void Connected(const UpdateAttempt& attempt) override;
  void FileChecked(const UpdateAttempt& attempt) override;
  void Progress(const UpdateAttempt& attempt, int kind, int percent) override;
  void Finished(const UpdateAttempt& attempt) override;

  // The record of the attempt as it stands, as a line.
  std::string RecordLine(const UpdateAttempt& attempt);

 private:
  void Write(const UpdateAttempt& attempt);

  HistoryStore& store;
  ProgramIdentity program;
  std::function<void(const std::string&)> warn;
  std::string warnedFor;       // the attempt whose record could not be written
  int32_t blocksRecorded = 0;  // blocks acknowledged in its last record
  // The port the device and serial number were last looked up for.
  std::optional<std::string> lookedUp;
  std::string device, serial;
};

// "2026-12-21T04:05:06.789Z".
std::string Iso8601Utc(std::chrono::system_clock::time_point when);

// The attempts of the file, oldest first: of the records an attempt wrote,
// the last one (a record without an id is an attempt of its own). A damaged
// line is skipped with a warning naming its line number; the file itself is
// never changed. False (with the reason in `warnings`) when the file cannot
// be read.
bool ReadHistory(HistoryStore& store, std::vector<HistoryRecord>& records, std::vector<std::string>& warnings);

// The members of a record, in the history file's order, added to `line`:
// what a record line holds, and what `history --json` shows after its
// "event" member.
void AddRecordMembers(Json& line, const HistoryRecord& record);

// One record from a parsed line; false when a required member is missing.
[[nodiscard]] bool RecordFromJson(const Json& object, HistoryRecord& record, std::string& why);

// Where a camera is attached: its port, the device behind it and the
// adapter's USB serial number (the last two may be empty).
struct AdapterPlace {
  std::string port;
  std::string device;
  std::string serial;
};

// Whether `record` was made through the adapter at `place`: the same USB
// serial number where both have one (an adapter moved to another port is
// still the one); else the same device where both name one; else the same
// port.
bool SameAdapter(const HistoryRecord& record, const AdapterPlace& place);

// The attempt that last sent firmware through the adapter at `place`, when
// it did not end installed: what left a camera there waiting for firmware.
// Attempts that never began the download are passed over, and so is
// `currentId`, the attempt under way. None when the newest one installed
// its firmware, or when there is none.
std::optional<HistoryRecord> CutOffAttempt(const std::vector<HistoryRecord>& records, const AdapterPlace& place,
                                           const std::string& currentId);
