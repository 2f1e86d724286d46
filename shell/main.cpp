// SPDX-License-Identifier: GPL-2.0-or-later
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/system_language.h"
#include "res/catalogue.h"
#include "shell/desktop_options.h"
#include "shell/display_start.h"
#include "shell/jt605fw_app.h"
#include "shell/qt_translations.h"

int main(int argc, char** argv) {
  // Answered before any Qt object, so they work without a display.
  switch (DesktopRequestOf(std::vector<std::string_view>(argv + 1, argv + argc))) {
    case DesktopRequest::kHelp:
      std::fputs(DesktopUsage().c_str(), stdout);
      return 0;
    case DesktopRequest::kVersion:
      std::fputs(DesktopVersionLine(JT605FW_VERSION).c_str(), stdout);
      return 0;
    case DesktopRequest::kRun:
      break;
  }
  res::UseLanguage(res::ChooseLanguage(SystemLanguagePreferences(), res::BuiltInCatalogues()));
  if (!DisplayNamed(std::getenv)) {
    std::fputs(NoDisplayLine("no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set)").c_str(),
               stderr);
    return kNoDisplayStatus;
  }
  BeginPlatformStart();
  QApplication application(argc, argv);
  EndPlatformStart();
  // Qt's file dialog and message box in the same language, where the system has them.
  QTranslator qtTexts;
  static_cast<void>(InstallQtTranslations(qtTexts, res::LanguageInUse()));  // without them Qt's texts stay English
  // Lets the desktop match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.jt605fw.jt605fw"));
  CJt605fwApp app;
  return app.Run();
}
