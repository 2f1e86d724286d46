// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "workflow/ui_types.h"

// Dialog units as the original platform defines them: a horizontal unit is a
// quarter of the dialog font's average character width, a vertical unit an
// eighth of its character height. Both desktop programs measure their font
// with their own toolkit and convert here.
struct DialogBaseUnits {
  int x = 0;  // average character width, pixels
  int y = 0;  // character height, pixels
};

// The sample whose width gives the average character width.
inline constexpr const char* kBaseUnitSample = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
inline constexpr int kBaseUnitSampleLength = 52;

// From the width of kBaseUnitSample and the font's character height, rounded
// as the platform rounds it.
DialogBaseUnits BaseUnitsFromMetrics(int sampleWidth, int characterHeight);

// The pixel size of a font of `points` at 96 dots per inch.
int PointsToPixels(int points);

// a * b / c rounded half away from zero, as the platform's MulDiv does.
int MulDivRounded(int a, int b, int c);
int DialogUnitsToPixelsX(const DialogBaseUnits& units, int x);
int DialogUnitsToPixelsY(const DialogBaseUnits& units, int y);
// A rectangle in dialog units; each edge converts on its own, so neighbours
// never overlap or leave a gap.
Rect DialogUnitRectToPixels(const DialogBaseUnits& units, int x, int y, int width, int height);
