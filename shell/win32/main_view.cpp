// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/main_view.h"

#include "res/accelerators.h"
#include "shell/core/background_nest.h"
#include "shell/win32/child_window.h"
#include "shell/win32/application_window.h"
#include "shell/win32/win32_picture.h"
#include "shell/win32/win32_update_ui.h"
#include "workflow/update_controller.h"

namespace {
// Paints the nested background pictures and starts the update from the first paint.
// OnInitialUpdate arms firstDraw and invalidates the window; OnDraw then paints and starts a
// timer, and OnTimer runs the whole update inside its own message handling before it sends the
// quit command to the main window. The controller is shared with the frame, which creates and
// deletes it, so it is checked for null before use.
constexpr wchar_t kClassName[] = L"Jt605fwView";
}  // namespace

bool MainView::Create(HWND parent, int id) {
  // Where no picture lies, the erased background in the window colour.
  window = CreateChildWindow(kClassName, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), parent, id, Procedure, this);
  return window != nullptr;
}

// May be called again for a new document: the next paint then sets the timer anew, and a timer
// still pending under the same id is replaced, not doubled.
void MainView::OnInitialUpdate() {
  firstDraw = true;
  InvalidateRect(window, nullptr, TRUE);
}

LRESULT CALLBACK MainView::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = ChildWindowOwner<MainView>(window);
  if (self != nullptr) {
    switch (message) {
      case WM_PAINT:
        self->OnPaint();
        return 0;
      case WM_TIMER:
        self->OnTimer(wParam);
        return 0;
      case WM_DESTROY:
        // The view's timer ends with its window.
        KillTimer(window, kStartTimerId);
        break;
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void MainView::OnPaint() {
  PAINTSTRUCT paint{};
  const HDC dc = BeginPaint(window, &paint);
  OnDraw(dc);
  EndPaint(window, &paint);
}

void MainView::OnDraw(HDC dc) {
  if (firstDraw && theController != nullptr) theController->SetStatus(StatusSelectPort);
  const HBITMAP picture = theController != nullptr ? PictureBitmap(theController->backgroundPicture.get()) : nullptr;
  if (picture != nullptr) {
    if (const HDC memory = CreateCompatibleDC(dc)) {
      const HGDIOBJ kept = SelectObject(memory, picture);
      RECT client{};
      GetClientRect(window, &client);
      // Each copy stretched on its own from the whole picture, pixels
      // repeated or dropped, without keeping the aspect ratio.
      SetStretchBltMode(dc, COLORONCOLOR);
      for (const Rect& r : BackgroundNest({client.left, client.top, client.right, client.bottom})) {
        StretchBlt(dc, r.left, r.top, r.Width(), r.Height(), memory, 0, 0, kBackgroundPictureWidth,
                   kBackgroundPictureHeight, SRCCOPY);
      }
      // The picture keeps its bitmap, so it is taken out of the memory context before that is
      // deleted.
      SelectObject(memory, kept);
      DeleteDC(memory);
    }
  }
  // Set after the drawing, so the background is there before the update occupies the thread;
  // clearing firstDraw keeps later repaints from starting it again.
  if (firstDraw) {
    SetTimer(window, kStartTimerId, kStartDelayMs, nullptr);
    firstDraw = false;
  }
}

void MainView::OnTimer(UINT_PTR id) {
  if (id != kStartTimerId) return;
  // A Win32 timer repeats until killed, and the update can outlast many periods.
  KillTimer(window, kStartTimerId);
  if (theController != nullptr) {
    // While this is set the frame ignores quit, new and open, so a close request cannot delete the
    // controller under RunUpdate.
    updating = true;
    {
      Win32UpdateUi ui(window, backend, describePort);
      theController->recorder = recorder;
      theController->RunUpdate(ui);
      theController->recorder = nullptr;
    }
    // Must be cleared before the quit command below, which the frame would otherwise ignore.
    updating = false;
  }
  // SendMessageW returns only after the frame has handled the command and destroyed its window,
  // this child included, so nothing may use the window afterwards.
  if (const HWND frame = ApplicationMainWindow()) SendMessageW(frame, WM_COMMAND, res::kCommandQuit, 0);
}
