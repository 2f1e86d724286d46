// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <functional>
#include <ostream>
#include <string>

#include "res/catalogue.h"
#include "workflow/json_line.h"
#include "workflow/sha256_sums.h"
#include "workflow/update_attempt.h"
#include "workflow/update_recorder.h"

// Why a --json run that met the same-version question declined it: --json
// never waits for an answer.
inline constexpr const char* kNotAskedWithJson = N_("no question is asked with --json; --yes installs the file anyway");

// `update --json`: one JSON object a line on `out` for each step the run
// reaches (connected, camera, file, progress at each percent, outcome).
// Every call is passed on to `next` first (the history), so the record is
// kept before the outcome line appears.
class JsonUpdateEvents final : public UpdateRecorder {
 public:
  JsonUpdateEvents(std::ostream& out, UpdateRecorder* next,
                   std::function<std::string(const std::string& port)> deviceOf);
  void Started(const UpdateAttempt& attempt) override;
  void Connected(const UpdateAttempt& attempt) override;
  void FileChecked(const UpdateAttempt& attempt) override;
  void Progress(const UpdateAttempt& attempt, int kind, int percent) override;
  void Finished(const UpdateAttempt& attempt) override;

  // What the SHA256SUMS beside the file says of it, for the file line; not
  // owned, may be null (no list).
  const SumsListing* sums = nullptr;

  // The program ends at once (`why`: "Ended by SIGTERM."): the outcome line
  // of a run stopped before it began, unless an outcome line was written.
  void Stopped(const std::string& why);

 private:
  void Outcome(const UpdateAttempt& attempt);

  std::ostream& out;
  UpdateRecorder* next;
  std::function<std::string(const std::string&)> deviceOf;
  int lastPercent = -1;
  bool outcomeWritten = false;
};

// The exit status that an outcome stands for (as the terminal program ends).
[[nodiscard]] int ExitStatusOf(UpdateAttempt::Outcome outcome);

// The closing object of every --json command; a command adds its own
// members after these.
[[nodiscard]] Json JsonOutcome(const std::string& outcome, const std::string& message, int exitStatus);
// The same as a line.
[[nodiscard]] std::string JsonOutcomeLine(const std::string& outcome, const std::string& message, int exitStatus);
