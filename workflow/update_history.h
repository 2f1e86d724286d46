// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <functional>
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
};

// One record of the history file: the attempt and who made it.
struct HistoryRecord {
  std::string when;  // UTC, ISO 8601: "2026-12-21T04:05:06.789Z"
  std::string program;
  std::string programVersion;
  std::string device;
  UpdateAttempt attempt;
};

// Writes one record for every finished update attempt. A record that cannot
// be written is a warning through `warn`, never a failed update.
class UpdateHistory : public UpdateRecorder {
 public:
  UpdateHistory(HistoryStore& store, ProgramIdentity program,
                std::function<void(const std::string&)> warn);
  void Finished(const UpdateAttempt& attempt) override;

  // The record that Finished writes, as a line.
  std::string RecordLine(const UpdateAttempt& attempt) const;

 private:
  HistoryStore& store;
  ProgramIdentity program;
  std::function<void(const std::string&)> warn;
};

// "2026-12-21T04:05:06.789Z".
std::string Iso8601Utc(std::chrono::system_clock::time_point when);

// The records of the file, oldest first. A damaged line is skipped with a
// warning naming its line number; the file itself is never changed.
// False (with the reason in `warnings`) when the file cannot be read.
bool ReadHistory(HistoryStore& store, std::vector<HistoryRecord>& records, std::vector<std::string>& warnings);

// The members of a record, in the history file's order: what a record line
// holds, and what `history --json` shows after its "event" member.
void AddRecordMembers(JsonLine& line, const HistoryRecord& record);

// One record from a parsed line; false when a required member is missing.
bool RecordFromJson(const JsonObject& object, HistoryRecord& record, std::string& why);
