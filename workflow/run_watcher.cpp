// SPDX-License-Identifier: GPL-2.0-or-later
#include "workflow/run_watcher.h"

void RunWatcher::Started(const UpdateAttempt& a) { next.Started(a); }

void RunWatcher::Connected(const UpdateAttempt& a) { next.Connected(a); }

void RunWatcher::FileChecked(const UpdateAttempt& a) { next.FileChecked(a); }

void RunWatcher::Progress(const UpdateAttempt& a, int kind, int percent) { next.Progress(a, kind, percent); }

void RunWatcher::Finished(const UpdateAttempt& a) {
  const std::optional<std::string> why = stopped ? stopped() : std::nullopt;
  if (!why) return next.Finished(a);
  UpdateAttempt interrupted = a;
  interrupted.outcome = UpdateAttempt::Outcome::Interrupted;
  interrupted.message = *why;
  next.Finished(interrupted);
}
