// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/firmware_file_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QShowEvent>

#include "shell/screenshot_recorder.h"
#include "shell/widget_placement.h"

FirmwareFileDialog::FirmwareFileDialog(QWidget* parent, const QString& description, const QString& pattern,
                                       const QString& initialName, const QString& directory)
    : QFileDialog(parent), pattern(pattern) {
  // Qt's own dialog, so that the controller can place it.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::ExistingFile);
  setDirectory(directory);
  // Qt reads the patterns from the parenthesis at the end of a filter; the
  // description keeps its blanks after it, so the pattern is given apart and
  // the list shows the description unchanged.
  setNameFilter(QStringLiteral("filter (%1)").arg(pattern));
  if (auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) types->setItemText(0, description);
  if (!initialName.isEmpty()) selectFile(initialName);
}

QString FirmwareFileDialog::StartDirectory() {
  const QString demo = qEnvironmentVariable("JT605FW_DEMO_DIR");
  return demo.isEmpty() ? QDir::currentPath() : QDir(demo).absolutePath();
}

void FirmwareFileDialog::showEvent(QShowEvent* event) {
  QFileDialog::showEvent(event);
  CenterThroughController(this);
  ScreenshotRecorder::WindowShown(this, QStringLiteral("file-dialog"), [this] {
    // Unattended: the first matching file of the folder.
    const QStringList files = directory().entryList({pattern}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
      reject();
      return;
    }
    unattendedChoice = directory().absoluteFilePath(files.first());
    QDialog::done(QDialog::Accepted);
  });
}

QString FirmwareFileDialog::ChosenPath() const {
  if (!unattendedChoice.isEmpty()) return unattendedChoice;
  const QStringList chosen = selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.first();
}
