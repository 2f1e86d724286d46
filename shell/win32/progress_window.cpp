// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/progress_window.h"

#include "camera/camera_link.h"
#include "link/clock.h"
#include "shell/core/progress_composition.h"
#include "shell/core/progress_reports.h"
#include "shell/win32/progress_painter.h"
#include "shell/win32/win32_picture.h"
#include "shell/win32/window_placement.h"
#include "workflow/update_controller.h"

namespace {
// Keeps a download's progress window current while no messages are being handled. The constructor
// makes the dialog, which centres itself through the controller during its initialisation, and
// lays the indicator over the composed frame. ShowProgress then sets the text line, passes percent
// and text to the indicator and paints the bar and counter straight into the client area. A done
// or failed report is held for 1000 ms, so the last state stays visible before the caller goes on.
constexpr uint32_t kFinalReportHoldMs = 1000;
}  // namespace

ProgressWindow::ProgressWindow(HWND owner) : TemplateDialog(res::kProgressDialog) {
  // Called from this constructor's body, so the virtual OnInitDialog already reaches this class's
  // override.
  Create(owner);
  if (Handle() == nullptr) return;
  RECT client{};
  GetClientRect(Handle(), &client);
  // Over the frame, where the bar and the counter are drawn.
  const Rect frame = ComposeProgress(client.bottom, 0).frame;
  indicator.Create(Handle(), RECT{frame.left, frame.top, frame.right, frame.bottom});
  UpdateWindow(Handle());
}

ProgressWindow::~ProgressWindow() {
  // Only a controller that still points at this window is changed; another window registered there
  // keeps its entry.
  if (theController != nullptr && theController->progressWindow == this) {
    theController->progressWindow = nullptr;
    theController->progressOpen = false;
  }
}

bool ProgressWindow::OnInitDialog() {
  TemplateDialog::OnInitDialog();
  CenterThroughController(Handle());
  return true;
}

void ProgressWindow::ShowProgress(int32_t kind, int16_t percent, const char* text) {
  const HWND window = Handle();
  if (window == nullptr) return;
  if (text != nullptr) {
    SetItemText(res::kIdMessage, text);
    // The line must show now: no message is handled until the download ends.
    if (const HWND line = GetDlgItem(res::kIdMessage)) UpdateWindow(line);
  }
  // The text is read back from the control, so a report with null text passes on the line already
  // shown.
  indicator.Show(percent, ItemText(res::kIdMessage));
  if (const HDC dc = GetDC(window)) {
    RECT client{};
    GetClientRect(window, &client);
    HBITMAP strip = nullptr;
    if (theController != nullptr && theController->digitStripLoaded) {
      strip = PictureBitmap(theController->digitStrip.get());
    }
    PaintProgress(dc, client.bottom, percent, strip);
    ReleaseDC(window, dc);
  }
  if (kind == ReportDone || kind == ReportFailed) PauseMs(kFinalReportHoldMs);
}

void ProgressWindow::CloseProgress() {
  DestroyWindow();
  ReleaseProgressWindow();
}
