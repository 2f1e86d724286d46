// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "workflow/update_attempt.h"
#include "workflow/update_recorder.h"

// Passes every call on to `next`; when the run was stopped, the attempt's end
// is passed on as interrupted, with what the user was told: a stop sends the
// procedure out by whatever path it was on (not found, a cancelled question),
// and the record must say it was stopped.
class RunWatcher final : public UpdateRecorder {
 public:
  // `stopped` says why the run is stopping ("Ended by SIGTERM."), or nothing
  // while it is not; it is asked when the attempt ends.
  using StopQuery = std::function<std::optional<std::string>()>;
  RunWatcher(UpdateRecorder& next, StopQuery stopped) : next(next), stopped(std::move(stopped)) {}
  void Started(const UpdateAttempt& a) override;
  void Connected(const UpdateAttempt& a) override;
  void FileChecked(const UpdateAttempt& a) override;
  void Progress(const UpdateAttempt& a, int kind, int percent) override;
  void Finished(const UpdateAttempt& a) override;

 private:
  UpdateRecorder& next;
  StopQuery stopped;
};
