// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/jt605fw_app.h"

#include <windows.h>

#include <vector>

#include "res/accelerators.h"
#include "shell/win32/application_window.h"
#include "shell/win32/main_frame.h"
#include "shell/win32/win32_picture.h"

namespace {

// Runs the desktop program from its first window to its exit code. RunDesktopProgram makes the
// main frame, registers it as the application's main window and asks the view for its initial
// update before showing it, then pumps messages until the quit message, whose wParam becomes the
// exit code. The helper turns the resource accelerators into a Win32 table for that loop, or gives
// null when there are none.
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
  Win32PictureSource pictures;
  int code = 0;
  {
    MainFrame frame(pictures, backend, describePort, recorder);
    if (!frame.Create()) {
      MessageBoxW(nullptr, L"Failed to create empty document.", L"", MB_OK | MB_ICONEXCLAMATION);
      return 0;
    }
    // Registered before the window is shown, since the message loop and the view's final quit
    // command both find the frame through ApplicationMainWindow.
    SetApplicationMainWindow(frame.Handle());
    frame.View().OnInitialUpdate();
    ShowWindow(frame.Handle(), SW_SHOW);
    UpdateWindow(frame.Handle());
    SetForegroundWindow(frame.Handle());

    const HACCEL accelerators = CreateMainAccelerators();
    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 on failure; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      // Active while the main window has the keyboard.
      const HWND main = ApplicationMainWindow();
      // A translated key has already been sent as a command, so it must not be dispatched as well.
      if (accelerators != nullptr && main != nullptr && TranslateAcceleratorW(main, accelerators, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    code = message.message == WM_QUIT ? static_cast<int>(message.wParam) : 0;
    if (accelerators != nullptr) DestroyAcceleratorTable(accelerators);
  }
  return code;
}
