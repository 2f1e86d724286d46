// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <windows.h>

#include "shell/core/dialog_units.h"

// A template's font as the dialog manager makes it: `points` at 96 dots per
// inch. The caller deletes it.
HFONT CreateTemplateFont(int points, const char* family);
// The dialog base units of `font` on `dc`.
DialogBaseUnits BaseUnitsOf(HDC dc, HFONT font);
