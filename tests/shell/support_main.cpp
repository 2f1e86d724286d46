// SPDX-License-Identifier: GPL-2.0-or-later
// The shell tests need one QApplication for the whole run; Qt's offscreen
// platform is used unless the environment names another.
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Whole runs write the update history: into a folder of the test's own.
  QTemporaryDir state;
  setenv("XDG_STATE_HOME", QDir(state.path()).absolutePath().toLocal8Bit().constData(), 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
