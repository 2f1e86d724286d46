#include "shell/core/progress_reports.h"

#include "camera/camera_link.h"
#include "shell/core/message_text.h"
#include "workflow/update_controller.h"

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
  if (const char* text = ProgressTextLine(kind)) {
    window->ShowProgress(kind, static_cast<int16_t>(percent), text);
  }
  if (kind == ReportDone || kind == ReportFailed) window->CloseProgress();
  return kGoOn;
}

void ReleaseProgressWindow() {
  if (theController == nullptr || !theController->progressOpen) return;
  ProgressView* open = theController->progressWindow;
  theController->progressWindow = nullptr;
  theController->progressOpen = false;
  delete open;
}
