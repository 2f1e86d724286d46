// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/run_watcher.h"

#include <chrono>

void RunWatcher::Started(const UpdateAttempt& a) {
  running = a;
  next.Started(a);
}

void RunWatcher::Connected(const UpdateAttempt& a) {
  running = a;
  next.Connected(a);
}

void RunWatcher::FileChecked(const UpdateAttempt& a) {
  running = a;
  next.FileChecked(a);
}

void RunWatcher::Progress(const UpdateAttempt& a, int kind, int percent) {
  if (running) {
    running->downloadStarted = a.downloadStarted;
    running->blocksAcknowledged = a.blocksAcknowledged;
  }
  next.Progress(a, kind, percent);
}

void RunWatcher::Finished(const UpdateAttempt& a) {
  running.reset();
  next.Finished(a);
}

void RunWatcher::Interrupted(const std::string& why) {
  if (!running) return;
  UpdateAttempt a = *running;
  running.reset();
  a.outcome = UpdateAttempt::Outcome::Interrupted;
  a.message = why;
  // The procedure's own clock is not reachable from here; the wall clock is
  // near enough for a run that was cut off.
  const auto elapsed = std::chrono::system_clock::now() - a.started;
  a.durationMs = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  next.Finished(a);
}
