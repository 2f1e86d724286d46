// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/child_window.h"

namespace {

// Creates child windows whose procedure finds its owner pointer set from WM_NCCREATE on.
// CreateChildWindow registers the class with FirstMessages and passes a Creation as the create
// parameter; FirstMessages stores the owner, swaps in the real procedure and forwards that
// message, so later ones go there directly.
struct Creation {
  WNDPROC procedure;
  void* self;
};

// The class's procedure for the messages of creation: stores the owner and
// hands the window to its own procedure.
LRESULT CALLBACK FirstMessages(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = static_cast<const Creation*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->self));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(creation->procedure));
    return creation->procedure(window, message, wParam, lParam);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HWND CreateChildWindow(const wchar_t* className, HBRUSH background, HWND parent, int id, WNDPROC procedure,
                       void* self) {
  WNDCLASSW c{};
  c.lpfnWndProc = FirstMessages;
  c.hInstance = GetModuleHandleW(nullptr);
  c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  c.hbrBackground = background;
  c.lpszClassName = className;
  // An already registered class counts as success: further windows of that name reuse it, with the
  // background of the first registration.
  if (RegisterClassW(&c) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  // A local is enough, since WM_NCCREATE is handled before CreateWindowExW returns.
  Creation creation{procedure, self};
  return CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), c.hInstance, &creation);
}
