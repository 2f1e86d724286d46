/*
 * Turns download reports into calls on the one progress window held by theController: a start
 * report makes it, later reports draw through it and a final report closes it.
 */
#include "shell/progress_callback.h"

#include <new>

#include "camera/camera_link.h"
#include "shell/application_window.h"
#include "shell/progress_window.h"
#include "workflow/update_controller.h"

int32_t ProgressWindowCallback(int32_t kind, int32_t percent, int32_t) {
  constexpr int32_t kGoOn = 1;
  if (theController == nullptr) return kGoOn;
  if (kind == ReportStart) {
    // A second start without an end would otherwise leave the first window
    // open and unowned.
    delete theController->progressWindow;
    // If this allocation fails the pointer is null, and the download runs on without a window.
    theController->progressWindow = new (std::nothrow) ProgressWindow(ApplicationMainWindow());
    theController->progressOpen = true;
  }
  ProgressView* window = theController->progressWindow;
  if (window == nullptr) return kGoOn;
  // A kind without a text line redraws nothing.
  if (const char* text = ProgressTextLine(kind)) {
    window->ShowProgress(kind, static_cast<int16_t>(percent), text);
  }
  if (kind == ReportDone || kind == ReportFailed) window->CloseProgress();
  return kGoOn;
}
