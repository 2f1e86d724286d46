// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/shell_events.h"

namespace {
// Holds one optional hook that NoteShellEvent calls synchronously; without a hook, events are
// dropped.
ShellEventHook eventHook = nullptr;
}  // namespace

void SetShellEventHook(ShellEventHook hook) { eventHook = hook; }

void NoteShellEvent(ShellEvent event) {
  if (eventHook != nullptr) eventHook(event);
}
