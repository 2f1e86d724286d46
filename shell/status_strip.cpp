// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/status_strip.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPainter>

#include "res/dialog_templates.h"
#include "shell/accessibility.h"
#include "shell/dialog_units.h"
#include "shell/jt605fw_view.h"
#include "workflow/update_controller.h"

namespace {
constexpr int kTextX = 2;
constexpr int kTextY = 5;
const QColor kFaceColor(192, 192, 192);
const QColor kShadowColor(128, 128, 128);
}  // namespace

CStatusStrip::CStatusStrip(QWidget* parent) : QWidget(parent) {
  InstallAccessibility();
  setFixedHeight(StripHeight());
  setAttribute(Qt::WA_OpaquePaintEvent);
}

int CStatusStrip::StripHeight() {
  const res::DialogTemplate* t = res::FindDialogTemplate(res::kStatusStripDialog);
  return DialogUnitsToPixelsY(BaseUnitsOf(TemplateFont(t->pointSize, t->fontFamily)), t->height);
}

std::string CStatusStrip::DisplayedText() {
  if (theController == nullptr) return {};
  return theController->statusText;
}

void CStatusStrip::Refresh() {
  // The new text must be on screen before SetStatus returns; from inside the
  // view's paint it follows as soon as that paint is done.
  if (CJt605fwView::Painting()) {
    update();
  } else {
    repaint();
  }
  // The strip's name is its text: a screen reader hears each new one.
  const std::string text = DisplayedText();
  if (text != announcedText) {
    announcedText = text;
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
  }
}

void CStatusStrip::paintEvent(QPaintEvent*) { OnPaint(); }

void CStatusStrip::OnPaint() {
  QPainter painter(this);
  painter.fillRect(rect(), kFaceColor);
  // The bar's bottom border.
  painter.setPen(kShadowColor);
  painter.drawLine(0, height() - 1, width() - 1, height() - 1);

  const std::string text = DisplayedText();
  if (text.empty()) return;
  // A plain device context: default font, black text on an opaque white
  // background.
  painter.setFont(font());
  painter.setPen(Qt::black);
  painter.setBackground(Qt::white);
  painter.setBackgroundMode(Qt::OpaqueMode);
  const QFontMetrics metrics(font());
  painter.drawText(kTextX, kTextY + metrics.ascent(), QString::fromUtf8(text.c_str()));
}
