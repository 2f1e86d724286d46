// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/run_watcher.h"

// Until a stop reason is stored, every call reaches `next` with the same attempt; after that only
// the closing call differs.
void RunWatcher::Started(const UpdateAttempt& a) { next.Started(a); }

void RunWatcher::Connected(const UpdateAttempt& a) { next.Connected(a); }

void RunWatcher::FileChecked(const UpdateAttempt& a) { next.FileChecked(a); }

void RunWatcher::Progress(const UpdateAttempt& a, int kind, int percent) { next.Progress(a, kind, percent); }

void RunWatcher::Finished(const UpdateAttempt& a) {
  if (!stopWhy) return next.Finished(a);
  // The attempt is const and stays the caller's, so outcome and message are replaced in a copy and
  // all other fields go on unchanged.
  UpdateAttempt stopped = a;
  stopped.outcome = UpdateAttempt::Outcome::Interrupted;
  stopped.message = *stopWhy;
  next.Finished(stopped);
}
