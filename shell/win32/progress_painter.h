// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <windows.h>

// Draws the progress window's frame, bar and counter onto `dc` with GDI as
// the window shows them: Rectangle with the default pen and a white brush,
// FillRect with a blue brush, and each counter cell BitBlt with SRCINVERT
// from `digitStrip` (null: no counter). `clientBottom` is the client area's
// height. False when a drawing object could not be made: nothing was drawn.
bool PaintProgress(HDC dc, int clientBottom, int percent, HBITMAP digitStrip);
