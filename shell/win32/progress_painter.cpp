// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/progress_painter.h"

#include "shell/core/progress_composition.h"

namespace {

// Draws the progress frame, bar and counter with plain GDI calls. ComposeProgress works out the
// rectangles from the client height and the percent, and PaintProgress draws them from back to
// front. The helper swaps the byte order, since a COLORREF holds red in its lowest byte: 0x112233
// becomes 0x332211.
COLORREF ColourRef(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

bool PaintProgress(HDC dc, int clientBottom, int percent, HBITMAP digitStrip) {
  const HDC memory = CreateCompatibleDC(dc);
  const HBRUSH white = CreateSolidBrush(ColourRef(kProgressWhite));
  const HBRUSH blue = CreateSolidBrush(ColourRef(kProgressBlue));
  bool drawn = false;
  if (memory != nullptr && white != nullptr && blue != nullptr) {
    const ProgressComposition c = ComposeProgress(clientBottom, percent);
    const HGDIOBJ keptBitmap = digitStrip != nullptr ? SelectObject(memory, digitStrip) : nullptr;
    // The default pen (black, 1 pixel) outlines; the brush fills inside.
    const HGDIOBJ keptPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    const HGDIOBJ keptBrush = SelectObject(dc, white);
    Rectangle(dc, c.frame.left, c.frame.top, c.frame.right, c.frame.bottom);
    // The brush must be out of the context before it is deleted below.
    SelectObject(dc, keptBrush);
    SelectObject(dc, keptPen);
    if (c.bar.right > c.bar.left) {
      const RECT bar{c.bar.left, c.bar.top, c.bar.right, c.bar.bottom};
      FillRect(dc, &bar, blue);
    }
    if (digitStrip != nullptr) {
      for (const CounterCell& cell : c.cells) {
        // SRCINVERT combines the digits with the pixels already there by XOR, so the counter has
        // to come after the frame and the bar.
        BitBlt(dc, cell.destX, cell.destY, cell.width, cell.height, memory, cell.sourceX, 0, SRCINVERT);
      }
      SelectObject(memory, keptBitmap);
    }
    drawn = true;
  }
  // Released one by one, because some may exist even when another could not be made.
  if (blue != nullptr) DeleteObject(blue);
  if (white != nullptr) DeleteObject(white);
  if (memory != nullptr) DeleteDC(memory);
  return drawn;
}
