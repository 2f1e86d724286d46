// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <optional>
#include <string>

#include "workflow/update_attempt.h"
#include "workflow/update_recorder.h"

// Passes every call on to `next`; once the run is stopping, the attempt's
// end is passed on as interrupted, with what the user was told: the
// procedure goes out by whatever path the stop sent it down (not found, a
// cancelled question), and the record must say it was stopped.
class RunWatcher final : public UpdateRecorder {
 public:
  explicit RunWatcher(UpdateRecorder& next) : next(next) {}
  void Started(const UpdateAttempt& a) override;
  void Connected(const UpdateAttempt& a) override;
  void FileChecked(const UpdateAttempt& a) override;
  void Progress(const UpdateAttempt& a, int kind, int percent) override;
  void Finished(const UpdateAttempt& a) override;

  // The run is stopping; `why` ("Ended by SIGTERM.") is the message of its
  // record.
  void Stopping(const std::string& why) { stopWhy = why; }

 private:
  UpdateRecorder& next;
  std::optional<std::string> stopWhy;
};
