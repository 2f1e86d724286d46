// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/interrupt_policy.h"

#include "link/clock.h"
#include "res/catalogue.h"

namespace {

// A run that a signal ends says "Ended by " and the signal's name; the
// terminal shows that sentence through the catalogue, whole, for each signal
// the program ends on (the JSON lines and the history keep the English).
[[maybe_unused]] constexpr const char* kEndedBySignal[] = {N_("Ended by SIGTERM."), N_("Ended by SIGHUP.")};

}  // namespace

InterruptPolicy::Action InterruptPolicy::Check(uint32_t signalCount, uint32_t nowMs) {
  Action action = Action::None;
  while (handled < signalCount) {
    ++handled;
    if (stage != Stage::Downloading) return Action::QuitNow;
    if (stopRequested) continue;
    if (warned && ElapsedMs(warnedAtMs, nowMs) <= kConfirmWindowMs) {
      stopRequested = true;
      action = Action::StopDownload;
    } else {
      warned = true;
      warnedAtMs = nowMs;
      action = Action::Warn;
    }
  }
  return action;
}

InterruptPolicy::Action InterruptPolicy::Terminate() {
  if (terminated) return Action::None;
  terminated = true;
  if (stage != Stage::Downloading) return Action::QuitNow;
  if (stopRequested) return Action::None;
  stopRequested = true;
  return Action::StopDownload;
}
