// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/jt605fw_app.h"

#include <windows.h>

#include <chrono>
#include <vector>

#include "link/clock.h"
#include "res/accelerators.h"
#include "shell/win32/application_window.h"
#include "shell/win32/main_frame.h"
#include "shell/win32/win32_picture.h"

namespace {

// Waits of the link come in short slices and follow each other closely; a
// pass over the queue after each would cost more than the download itself.
// Windows stay served if the queue is looked at no more often than this.
constexpr std::chrono::milliseconds kMinMessagePassGap{20};
std::chrono::steady_clock::time_point lastMessagePass{};

// While the camera is being talked to, the windows repaint and messages sent
// by the system are answered, but no input is taken: only paint messages
// are removed from the queue (PeekMessage also delivers sent messages).
void ProcessPaintMessages() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastMessagePass < kMinMessagePassGap) return;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) {
    if (message.message == WM_QUIT) {
      // Kept for the main loop, which ends the program once the run is over.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    DispatchMessageW(&message);
  }
  // From the end of the pass: a long paint must not make the next one due
  // at once.
  lastMessagePass = std::chrono::steady_clock::now();
}

HACCEL CreateMainAccelerators() {
  size_t count = 0;
  const res::Accelerator* table = res::FindAccelerators(res::kMainAccelerators, count);
  std::vector<ACCEL> entries;
  for (size_t i = 0; i < count; ++i) {
    BYTE flags = FVIRTKEY;
    if (table[i].control) flags |= FCONTROL;
    if (table[i].shift) flags |= FSHIFT;
    entries.push_back({flags, static_cast<WORD>(table[i].key), static_cast<WORD>(table[i].command)});
  }
  return entries.empty() ? nullptr : CreateAcceleratorTableW(entries.data(), static_cast<int>(entries.size()));
}

}  // namespace

int RunDesktopProgram(SerialBackend& backend, std::string (*describePort)(int comNumber), UpdateRecorder* recorder) {
  lastMessagePass = {};
  SetIdleHook(ProcessPaintMessages);
  Win32PictureSource pictures;
  int code = 0;
  {
    MainFrame frame(pictures, backend, describePort, recorder);
    if (!frame.Create()) {
      SetIdleHook(nullptr);
      MessageBoxW(nullptr, L"Failed to create empty document.", L"", MB_OK | MB_ICONEXCLAMATION);
      return 0;
    }
    SetApplicationMainWindow(frame.Handle());
    frame.View().OnInitialUpdate();
    ShowWindow(frame.Handle(), SW_SHOW);
    UpdateWindow(frame.Handle());
    SetForegroundWindow(frame.Handle());

    const HACCEL accelerators = CreateMainAccelerators();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      // Active while the main window has the keyboard.
      const HWND main = ApplicationMainWindow();
      if (accelerators != nullptr && main != nullptr && TranslateAcceleratorW(main, accelerators, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    code = message.message == WM_QUIT ? static_cast<int>(message.wParam) : 0;
    if (accelerators != nullptr) DestroyAcceleratorTable(accelerators);
  }
  SetIdleHook(nullptr);
  return code;
}
