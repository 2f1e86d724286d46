// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Milestones of a run of the shell, for a test that checks their order.
enum class ShellEvent {
  FirstDraw,           // the view's first paint after its initial update
  StartTimer,          // timer 99 fired
  RunUpdateBegin,
  RunUpdateEnd,
  QuitCommand,         // command 32771 reached the frame
  FrameDestroyed,      // the frame's destroy handler ran
  ControllerDestroyed, // ... and has destroyed the controller
};

using ShellEventHook = void (*)(ShellEvent event);
// nullptr removes the hook.
void SetShellEventHook(ShellEventHook hook);
void NoteShellEvent(ShellEvent event);
