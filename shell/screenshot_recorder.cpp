// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/screenshot_recorder.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {
// Long enough for the window manager to map and the window to paint.
constexpr int kSettleMs = 700;
}  // namespace

bool ScreenshotRecorder::Active() { return !Directory().isEmpty(); }

// An unset variable gives an empty string, which Active() takes as off.
QString ScreenshotRecorder::Directory() { return qEnvironmentVariable("JT605FW_SCREENSHOT_DIR"); }

void ScreenshotRecorder::Grab(const QString& name) {
  if (!Active()) return;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QDir().mkpath(Directory());
  // Window id 0 stands for the whole screen, so the picture also holds whatever surrounds the
  // window.
  screen->grabWindow(0).save(QDir(Directory()).filePath(name + QStringLiteral(".png")), "PNG");
}

// Returns at once; the grab and the answer run from the event loop kSettleMs later, if the window
// is still alive and visible. The answer comes last because it may close the window being
// pictured.
void ScreenshotRecorder::WindowShown(QWidget* window, const QString& name, std::function<void()> answer) {
  if (!Active()) return;
  QPointer<QWidget> guard(window);
  QTimer::singleShot(kSettleMs, window, [guard, name, answer = std::move(answer)] {
    if (guard.isNull() || !guard->isVisible()) return;
    Grab(name);
    if (answer) answer();
  });
}
