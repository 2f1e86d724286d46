// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/progress_callback.h"

#include <new>

#include "shell/core/progress_reports.h"
#include "shell/win32/application_window.h"
#include "shell/win32/progress_window.h"

namespace {
// Passes the download's reports on to the shared progress logic, together with a factory for the
// window that gives null when memory runs out.
ProgressView* OpenProgressWindow() { return new (std::nothrow) ProgressWindow(ApplicationMainWindow()); }
}  // namespace

int32_t ProgressWindowCallback(int32_t kind, int32_t percent, int32_t) {
  return ReportToProgressWindow(kind, percent, OpenProgressWindow);
}
