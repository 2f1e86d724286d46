#include "shell/progress_callback.h"

#include <new>

#include "camera/camera_link.h"
#include "shell/application_window.h"
#include "shell/progress_window.h"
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

const char* ProgressTextLine(int32_t kind) {
  switch (kind) {
    case ReportStart:
    case ReportProgress:
      return "Downloading firmware ...";
    case ReportDone:
      return "Downloading firmware completed.";
    case ReportFailed:
      return "Downloading firmware failed.";
    default:
      return nullptr;
  }
}

int32_t ProgressWindowCallback(int32_t kind, int32_t percent, int32_t) {
  constexpr int32_t kGoOn = 1;
  if (theController == nullptr) return kGoOn;
  if (kind == ReportStart) {
    // A second start without an end would otherwise leave the first window
    // open and unowned.
    delete theController->progressWindow;
    theController->progressWindow = new (std::nothrow) ProgressWindow(ApplicationMainWindow());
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
