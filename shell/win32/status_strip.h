// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <windows.h>

#include <string>

#include "workflow/ui_types.h"

// The strip along the top of the main window that shows the controller's
// status text: a child window as high as template 102 (14 dialog units of
// its font). Its window text is the text it paints, which the system's
// standard accessible object reads as its name for a screen reader.
class StatusStrip : public StatusView {
 public:
  // False when the window cannot be made.
  bool Create(HWND parent, int id);
  HWND Handle() const { return window; }
  // Template 102's height in pixels, measured with its font on `dc`.
  static int StripHeight(HDC dc);

  void Refresh() override;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnPaint();

  HWND window = nullptr;
  // The text a screen reader was last told of; the same status set again
  // is not announced twice.
  std::wstring announcedText;
};
