// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <QColor>
#include <QWidget>

// The application's main window, owner of every dialog that is given no
// parent; null before the frame exists and after it is gone.
QWidget* ApplicationMainWindow();
void SetApplicationMainWindow(QWidget* window);

// The background and text colours of every dialog (SetDialogBkColor).
struct DialogColors {
  QColor background{192, 192, 192};
  QColor text{0, 0, 0};
};
const DialogColors& CurrentDialogColors();
void SetDialogBkColor(const QColor& background, const QColor& text);
