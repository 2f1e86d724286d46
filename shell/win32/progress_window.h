// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "shell/win32/progress_indicator.h"
#include "shell/win32/template_dialog.h"
#include "workflow/ui_types.h"

// The modeless window that shows a running download: a text line, a bar of 3
// pixels per percent and a counter XORed from the digit strip. Each report
// draws straight into the client area; the window has no paint of its own
// for the bar and counter (a covered window gets them back with the next
// report).
class ProgressWindow : public TemplateDialog, public ProgressView {
 public:
  // The window exists, shown and centred, as soon as the object does.
  explicit ProgressWindow(HWND owner);
  ~ProgressWindow() override;

  void ShowProgress(int32_t kind, int16_t percent, const char* text) override;
  void CloseProgress() override;

  // The bar and counter as a screen reader finds them.
  const ProgressIndicator& Indicator() const { return indicator; }

 protected:
  bool OnInitDialog() override;
  // Nothing the user does ends a download's window; only the last report.
  void OnOK() override {}
  void OnCancel() override {}

 private:
  ProgressIndicator indicator;
};
