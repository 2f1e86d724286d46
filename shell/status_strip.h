// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <QWidget>
#include <string>

#include "workflow/ui_types.h"

// The strip along the top of the main window that shows the controller's
// status text.
class CStatusStrip : public QWidget, public StatusView {
  Q_OBJECT

 public:
  explicit CStatusStrip(QWidget* parent = nullptr);

  // Template 102's height: 14 dialog units of its font.
  static int StripHeight();
  // The text that a paint draws now: the status text while there is a
  // controller, else nothing.
  static std::string DisplayedText();

  void Refresh() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void OnPaint();

 private:
  // The text a screen reader was last told of; the same status set again
  // is not announced twice.
  std::string announcedText;
};
