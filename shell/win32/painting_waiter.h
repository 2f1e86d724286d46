// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/win32/win32_waiter.h"

// The waits of the desktop program: while the camera is being talked to the
// windows repaint and messages sent by the system are answered, but no input
// is taken. A wait also wakes for paint and sent messages
// (MsgWaitForMultipleObjects), handles them and goes on to the same
// deadline; nothing else wakes it.
class PaintingWaiter final : public Win32Waiter {
 protected:
  DWORD Block(DWORD count, const HANDLE* handles, DWORD ms) override;
};
