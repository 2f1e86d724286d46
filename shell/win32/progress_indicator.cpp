// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/progress_indicator.h"

#include <commctrl.h>

#include "shell/win32/win32_text.h"

namespace {

// No control of the progress window's template has it.
constexpr int kIndicatorId = 101;
constexpr UINT_PTR kSubclassId = 1;

// The control's own painting would cover the bar: it paints nothing, and
// what the window drew under it stays on screen.
LRESULT CALLBACK DrawNothing(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_NCPAINT:
      return 0;
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, DrawNothing, kSubclassId);
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

void ProgressIndicator::Create(HWND dialog, const RECT& frame) {
  const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&classes);
  window = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, frame.left, frame.top,
                           frame.right - frame.left, frame.bottom - frame.top, dialog,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIndicatorId)), GetModuleHandleW(nullptr),
                           nullptr);
  if (window == nullptr) return;
  if (!SetWindowSubclass(window, DrawNothing, kSubclassId, 0)) {
    DestroyWindow(window);
    window = nullptr;
    return;
  }
  SendMessageW(window, PBM_SETRANGE32, 0, 100);
  SendMessageW(window, PBM_SETPOS, 0, 0);
}

void ProgressIndicator::Show(int percent, const std::string& text) {
  if (window == nullptr) return;
  const std::wstring wide = Widen(text);
  if (wide != shownText) {
    shownText = wide;
    // The standard object names the control by its text.
    SetWindowTextW(window, wide.c_str());
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
  }
  if (percent != shownPercent) {
    shownPercent = percent;
    // The control tells the system of the new value itself.
    SendMessageW(window, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
  }
}
