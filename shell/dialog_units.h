#pragma once
#include <QFont>
#include <QRect>

// Dialog units as the original platform defines them: a horizontal unit is a
// quarter of the dialog font's average character width, a vertical unit an
// eighth of its character height.
struct DialogBaseUnits {
  int x = 0;  // average character width, pixels
  int y = 0;  // character height, pixels
};

// The font of a template: `points` at 96 dots per inch. Fonts the system does
// not have fall back to metric-compatible or similar ones.
QFont TemplateFont(int points, const char* family);
DialogBaseUnits BaseUnitsOf(const QFont& font);
// Rounds as the platform's MulDiv does.
int DialogUnitsToPixelsX(const DialogBaseUnits& units, int x);
int DialogUnitsToPixelsY(const DialogBaseUnits& units, int y);
QRect DialogRectToPixels(const DialogBaseUnits& units, int x, int y, int width, int height);
