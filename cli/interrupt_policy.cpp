// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/interrupt_policy.h"

#include "link/clock.h"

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
