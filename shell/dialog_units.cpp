// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/dialog_units.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <cstring>

namespace {

QStringList FamiliesFor(const char* family) {
  // Liberation Sans has Arial's metrics; MS Sans Serif is a bitmap font of
  // the same proportions, so the same face stands in well for it.
  if (std::strcmp(family, "Arial") == 0) return {"Arial", "Liberation Sans", "Helvetica", "DejaVu Sans"};
  if (std::strcmp(family, "MS Sans Serif") == 0)
    return {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "DejaVu Sans"};
  return {QString::fromLatin1(family), "Liberation Sans", "DejaVu Sans"};
}

}  // namespace

QFont TemplateFont(int points, const char* family) {
  QFont font;
  font.setFamilies(FamiliesFor(family));
  font.setPixelSize(PointsToPixels(points));
  font.setStyleStrategy(QFont::PreferDefault);
  return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  return BaseUnitsFromMetrics(metrics.horizontalAdvance(QString::fromLatin1(kBaseUnitSample)), metrics.height());
}

QRect DialogRectToPixels(const DialogBaseUnits& units, int x, int y, int width, int height) {
  const Rect r = DialogUnitRectToPixels(units, x, y, width, height);
  return QRect(r.left, r.top, r.Width(), r.Height());
}
