#include <QApplication>

#include "shell/jt605fw_app.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Lets the desktop match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("jt605fw"));
  CJt605fwApp app;
  return app.Run();
}
