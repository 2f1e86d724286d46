// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <QString>
#include <functional>

class QWidget;

// For the README's pictures: with JT605FW_SCREENSHOT_DIR set, every window of
// the run is photographed once it is on screen and then answered as a user
// would (its default button), so a whole run can be recorded unattended.
class ScreenshotRecorder {
 public:
  static bool Active();
  static QString Directory();
  // Grabs the screen into <dir>/<name>.png now.
  static void Grab(const QString& name);
  // After `window` has painted, grabs the screen and then calls `answer`.
  static void WindowShown(QWidget* window, const QString& name, std::function<void()> answer);
};
