// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/application_window.h"

#include <QPointer>

namespace {
// Holds the main window and dialog colours shared across the shell; QPointer resets itself to null
// when the widget is destroyed, so no stale pointer is returned.
QPointer<QWidget> mainWindow;
DialogColors dialogColors;
}  // namespace

QWidget* ApplicationMainWindow() { return mainWindow.data(); }
void SetApplicationMainWindow(QWidget* window) { mainWindow = window; }

const DialogColors& CurrentDialogColors() { return dialogColors; }
void SetDialogBkColor(const QColor& background, const QColor& text) {
  dialogColors.background = background;
  dialogColors.text = text;
}
