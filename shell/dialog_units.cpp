#include "shell/dialog_units.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <cstring>

namespace {

constexpr int kScreenDpi = 96;
constexpr int kPointsPerInch = 72;

// MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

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
  font.setPixelSize(MulDiv(points, kScreenDpi, kPointsPerInch));
  font.setStyleStrategy(QFont::PreferDefault);
  return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int alphabet =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(alphabet / 26 + 1) / 2, metrics.height()};
}

int DialogUnitsToPixelsX(const DialogBaseUnits& units, int x) { return MulDiv(x, units.x, 4); }
int DialogUnitsToPixelsY(const DialogBaseUnits& units, int y) { return MulDiv(y, units.y, 8); }

QRect DialogRectToPixels(const DialogBaseUnits& units, int x, int y, int width, int height) {
  const int left = DialogUnitsToPixelsX(units, x);
  const int top = DialogUnitsToPixelsY(units, y);
  const int right = DialogUnitsToPixelsX(units, x + width);
  const int bottom = DialogUnitsToPixelsY(units, y + height);
  return QRect(left, top, right - left, bottom - top);
}
