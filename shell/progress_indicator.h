// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <QString>
#include <QWidget>

// What a screen reader finds over the progress window's bar: a progress
// indicator named by the text line, whose value is the percent the counter
// shows. It draws nothing (the window draws the bar and the counter under
// it), takes no input and never the focus.
class ProgressIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressIndicator(QWidget* parent);

  // What the window shows now. Only a change is announced: the download
  // reports some 2050 times, the percent changes 100 times.
  void Show(int percent, const QString& text);

  int Percent() const { return percent; }
  QString Text() const { return text; }

 private:
  int percent = 0;
  QString text;
};
