// SPDX-License-Identifier: GPL-2.0-or-later
// Compares the Qt program's progress window with the Windows program's, pixel
// by pixel: for each percent the Qt window is drawn through the program's own
// progress callback, and its client area is compared with the picture that
// `jt605fw.exe --render-progress` wrote for the same percent. The two client
// areas may differ in size (each measures its dialog font with its own
// font engine); the frame, bar and counter count from the bottom edge, so
// the pictures are compared aligned at their bottom-left corners over the
// area both have. Exit 0 when every pixel agrees.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <cstdio>
#include <memory>

#include "camera/camera_link.h"
#include "shell/progress_callback.h"
#include "shell/progress_window.h"
#include "shell/qt_picture.h"
#include "workflow/update_controller.h"

namespace {

constexpr int kPercents[] = {0, 42, 50, 100};

int Compare(const QImage& qt, const QImage& win32, int percent) {
  if (win32.isNull()) {
    std::printf("%3d %%: no picture from the Windows program\n", percent);
    return 1;
  }
  const int width = std::min(qt.width(), win32.width());
  const int height = std::min(qt.height(), win32.height());
  int differing = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const QRgb a = qt.pixel(x, qt.height() - height + y) & 0xFFFFFF;
      const QRgb b = win32.pixel(x, win32.height() - height + y) & 0xFFFFFF;
      if (a != b && differing++ == 0) {
        std::printf("%3d %%: at (%d, bottom - %d) expected %06X (Qt), got %06X (Windows)\n", percent, x,
                    height - y, a, b);
      }
    }
  }
  std::printf("%3d %%: Qt client %dx%d, Windows client %dx%d, %dx%d compared, %d differ\n", percent, qt.width(),
              qt.height(), win32.width(), win32.height(), width, height, differing);
  return differing == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER-WITH-win32-progress-N.bmp\n", argv[0]);
    return 64;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  QtPictureSource pictures;
  auto controller = std::make_unique<UpdateController>(&pictures);
  theController = controller.get();
  int failures = 0;
  for (int percent : kPercents) {
    ProgressWindowCallback(ReportStart, 0, 0);
    ProgressWindowCallback(ReportProgress, percent, 0);
    auto* window = dynamic_cast<ProgressWindow*>(theController->progressWindow);
    if (window == nullptr) {
      std::printf("%3d %%: no Qt progress window\n", percent);
      ++failures;
      continue;
    }
    const QImage qt = window->ClientImage().convertToFormat(QImage::Format_RGB32);
    qt.save(folder.filePath(QStringLiteral("qt-progress-%1.png").arg(percent)));
    const QImage win32(folder.filePath(QStringLiteral("win32-progress-%1.bmp").arg(percent)));
    failures += Compare(qt, win32.convertToFormat(QImage::Format_RGB32), percent);
  }
  delete theController->progressWindow;
  theController = nullptr;
  return failures == 0 ? 0 : 1;
}
