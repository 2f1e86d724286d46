// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/core/progress_reports.h"

#include "camera/camera_link.h"
#include "shell/core/message_text.h"
#include "workflow/update_controller.h"

namespace {

// What the open window shows: the text line and the percent are all that its
// pixels depend on. A download reports some 2050 times but the percent
// changes only 100 times; a report that would draw the same pixels again
// costs only this comparison.
struct Shown {
  const ProgressView* window = nullptr;
  int32_t percent = 0;
  const char* text = nullptr;
};
Shown shown;

bool AlreadyShown(const ProgressView* window, int32_t percent, const char* text) {
  return shown.window == window && shown.percent == percent && shown.text == text;
}

}  // namespace

int32_t ReportToProgressWindow(int32_t kind, int32_t percent, ProgressWindowFactory open) {
  constexpr int32_t kGoOn = 1;
  if (theController == nullptr) return kGoOn;
  if (kind == ReportStart) {
    // A second start without an end would otherwise leave the first window
    // open and unowned.
    delete theController->progressWindow;
    theController->progressWindow = open != nullptr ? open() : nullptr;
    theController->progressOpen = true;
  }
  ProgressView* window = theController->progressWindow;
  if (window == nullptr) return kGoOn;
  const char* text = ProgressTextLine(kind);
  // The start report draws a new window and the final reports hold theirs
  // on screen before it closes: those always draw.
  if (kind == ReportProgress && AlreadyShown(window, percent, text)) return kGoOn;
  if (text != nullptr) {
    window->ShowProgress(kind, static_cast<int16_t>(percent), text);
    shown = {window, percent, text};
  }
  if (kind == ReportDone || kind == ReportFailed) {
    window->CloseProgress();
    shown = {};
  }
  return kGoOn;
}

void ReleaseProgressWindow() {
  if (theController == nullptr || !theController->progressOpen) return;
  ProgressView* open = theController->progressWindow;
  theController->progressWindow = nullptr;
  theController->progressOpen = false;
  shown = {};
  delete open;
}
