// SPDX-License-Identifier: GPL-2.0-or-later
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "shell/display_start.h"
#include "shell/jt605fw_app.h"

int main(int argc, char** argv) {
  if (!DisplayNamed(std::getenv)) {
    std::fputs(NoDisplayLine("no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set)").c_str(),
               stderr);
    return kNoDisplayStatus;
  }
  BeginPlatformStart();
  QApplication application(argc, argv);
  EndPlatformStart();
  // Lets the desktop match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("jt605fw"));
  CJt605fwApp app;
  return app.Run();
}
