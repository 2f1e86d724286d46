// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <optional>
#include <string>

#include "workflow/update_attempt.h"
#include "workflow/update_recorder.h"

// Passes every call on to `next` and keeps the attempt under way, so that a
// run that Ctrl+C ends at once (without going back through the procedure)
// still leaves its record.
class RunWatcher final : public UpdateRecorder {
 public:
  explicit RunWatcher(UpdateRecorder& next) : next(next) {}
  void Started(const UpdateAttempt& a) override;
  void Connected(const UpdateAttempt& a) override;
  void FileChecked(const UpdateAttempt& a) override;
  void Progress(const UpdateAttempt& a, int kind, int percent) override;
  void Finished(const UpdateAttempt& a) override;

  // Ends the attempt under way, if any, as interrupted (`why`, "Ended by
  // SIGTERM.", is its message): its record is written (and its outcome line)
  // before the program quits.
  void Interrupted(const std::string& why);

 private:
  UpdateRecorder& next;
  std::optional<UpdateAttempt> running;
};
