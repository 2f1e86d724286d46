// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/progress_indicator.h"

#include <QAccessible>

#include "shell/accessibility.h"

ProgressIndicator::ProgressIndicator(QWidget* parent) : QWidget(parent) {
  InstallAccessibility();
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

void ProgressIndicator::Show(int newPercent, const QString& newText) {
  // The new text is stored before the event goes out, so a screen reader that asks for the name at
  // once gets the new one.
  if (newText != text) {
    text = newText;
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
  }
  // percent starts at 0, so a first report of 0 announces no value change.
  if (newPercent != percent) {
    percent = newPercent;
    QAccessibleValueChangeEvent moved(this, percent);
    QAccessible::updateAccessibility(&moved);
  }
}
