// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <QFileDialog>
#include <QString>

// The file-open dialog of the run: existing files only, one file type, and
// centred over the main view by the controller once it has its size.
class FirmwareFileDialog : public QFileDialog {
  Q_OBJECT

 public:
  // `description` is shown as it is in the list of file types; `pattern`
  // (such as "*.fw") is what it matches.
  FirmwareFileDialog(QWidget* parent, const QString& description, const QString& pattern,
                     const QString& initialName, const QString& directory);

  // The folder a run starts in: JT605FW_DEMO_DIR when set, else the current one.
  static QString StartDirectory();
  // The full path of the chosen file, empty when there is none.
  QString ChosenPath() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QString pattern;
  QString unattendedChoice;
};
