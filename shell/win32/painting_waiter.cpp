// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/painting_waiter.h"

namespace {

// Only paint messages are removed from the queue; PeekMessage delivers the
// sent ones on the way.
void ProcessPaintMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) {
    if (message.message == WM_QUIT) {
      // Kept for the main loop, which ends the program once the run is over.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    DispatchMessageW(&message);
  }
}

}  // namespace

DWORD PaintingWaiter::Block(DWORD count, const HANDLE* handles, DWORD ms) {
  // What is due already first: the wait below wakes only for messages that
  // come after the queue was last looked at.
  ProcessPaintMessages();
  const DWORD answer = MsgWaitForMultipleObjectsEx(count, handles, ms, QS_PAINT | QS_SENDMESSAGE, 0);
  if (answer != WAIT_OBJECT_0 + count) return answer;
  ProcessPaintMessages();
  return answer;
}
