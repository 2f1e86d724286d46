// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <QFont>
#include <QRect>

#include "shell/core/dialog_units.h"

// The font of a template: `points` at 96 dots per inch. Fonts the system does
// not have fall back to metric-compatible or similar ones.
QFont TemplateFont(int points, const char* family);
DialogBaseUnits BaseUnitsOf(const QFont& font);
QRect DialogRectToPixels(const DialogBaseUnits& units, int x, int y, int width, int height);
