// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <windows.h>

// A child window of a class of its own, whose messages go to `procedure`
// with `self` in GWLP_USERDATA from the first message on. Null when the
// class or the window cannot be made.
HWND CreateChildWindow(const wchar_t* className, HBRUSH background, HWND parent, int id, WNDPROC procedure,
                       void* self);

// The object a CreateChildWindow window was made for; null before it is known.
template <typename T>
T* ChildWindowOwner(HWND window) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}
