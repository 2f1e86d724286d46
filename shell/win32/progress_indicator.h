// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <windows.h>

#include <string>

// What a screen reader finds over the progress window's bar: a control of
// the system's own progress class, so that every reader gets its value and
// its change events from the system's standard accessible object, answered
// by window messages even while the download takes no other message. It
// draws nothing (the window draws the bar and the counter there itself),
// is no tab stop and takes no input.
class ProgressIndicator {
 public:
  // Over `frame`, in the client coordinates of `dialog`. When the control
  // cannot be made, Handle() stays null and the window shows the same
  // without it.
  void Create(HWND dialog, const RECT& frame);
  HWND Handle() const { return window; }

  // What the window shows now; only what changed is handed to the system
  // (the download reports some 2050 times, the percent changes 100 times).
  void Show(int percent, const std::string& text);

 private:
  HWND window = nullptr;
  int shownPercent = 0;
  std::wstring shownText;
};
