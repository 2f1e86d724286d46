// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/core/dialog_units.h"

namespace {
// Converts font measurements, point sizes and dialog units to pixels in integer arithmetic, with
// MulDivRounded doing the scaling and rounding.
constexpr int kScreenDpi = 96;
constexpr int kPointsPerInch = 72;
constexpr int kQuartersPerCharacter = 4;
constexpr int kEighthsPerCharacter = 8;
}  // namespace

int MulDivRounded(int a, int b, int c) {
  // Widened before multiplying so that the product cannot overflow an int.
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  // Division truncates towards zero, so the half takes the product's sign: -3 * 1 / 2 gives -4 / 2
  // = -2. The divisor must be positive.
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

DialogBaseUnits BaseUnitsFromMetrics(int sampleWidth, int characterHeight) {
  // Half the sample's letters, then rounded: (width / 26 + 1) / 2.
  return {(sampleWidth / (kBaseUnitSampleLength / 2) + 1) / 2, characterHeight};
}

int PointsToPixels(int points) { return MulDivRounded(points, kScreenDpi, kPointsPerInch); }

int DialogUnitsToPixelsX(const DialogBaseUnits& units, int x) { return MulDivRounded(x, units.x, kQuartersPerCharacter); }
int DialogUnitsToPixelsY(const DialogBaseUnits& units, int y) { return MulDivRounded(y, units.y, kEighthsPerCharacter); }

Rect DialogUnitRectToPixels(const DialogBaseUnits& units, int x, int y, int width, int height) {
  // Converting x + width, rather than adding a converted width, gives touching rectangles the same
  // edge.
  return {DialogUnitsToPixelsX(units, x), DialogUnitsToPixelsY(units, y), DialogUnitsToPixelsX(units, x + width),
          DialogUnitsToPixelsY(units, y + height)};
}
