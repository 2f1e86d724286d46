// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/core/progress_composition.h"

#include <algorithm>
#include <cstdio>

namespace {

// Turns a percent and the client area's bottom edge into rectangles and counter cells, then paints
// them into a pixel buffer. ComposeProgress only computes geometry; RenderProgress fills the three
// rectangles and XORs the cells on top, leaving the clipping to FillPixels and XorCell. Vertical
// positions are subtracted from the bottom edge, so in a taller client the drawing moves down
// unchanged.
constexpr int kFrameLeft = 9;
constexpr int kFrameRight = 311;     // exclusive
constexpr int kFrameTopUp = 31;      // frame top at bottom - 31
constexpr int kFrameBottomUp = 11;   // exclusive, at bottom - 11
constexpr int kBarPixelsPerPercent = 3;
constexpr int kCounterLeft = 140;
constexpr int kCounterCellPitch = 8;
constexpr int kCounterTopUp = 27;
constexpr int kCounterPlaces = 4;      // "%3d:" for 0 to 999
constexpr int kDigitCellWidth = 8;
constexpr int kPercentCellWidth = 12;  // the cell that ':' selects
constexpr int kCellHeight = 10;
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kColourBits = 0x00FFFFFFu;

}  // namespace

ProgressComposition ComposeProgress(int clientBottom, int percent) {
  ProgressComposition c;
  c.frame = {kFrameLeft, clientBottom - kFrameTopUp, kFrameRight, clientBottom - kFrameBottomUp};
  c.inside = {c.frame.left + 1, c.frame.top + 1, c.frame.right - 1, c.frame.bottom - 1};
  // At 50 percent the bar spans x 10 to 160; at 100 it ends at 310, exactly the inside's right
  // edge. A negative percent puts right before left, which FillPixels draws as nothing.
  c.bar = {c.inside.left, c.inside.top, c.inside.left + kBarPixelsPerPercent * percent, c.inside.bottom};

  char places[16] = {};
  std::snprintf(places, sizeof places, "%3d:", percent);
  // 50 prints as " 50:": the space is skipped but keeps its place, so 5 and 0 land at x 148 and
  // 156 and the ':' at 164, taken from strip column 80.
  for (int i = 0; i < kCounterPlaces && places[i] != '\0'; ++i) {
    const char ch = places[i];
    // Only the digits and ':' (the character after '9', the percent cell)
    // have a cell; a space, or the '-' of a negative value, draws nothing.
    if (ch < '0' || ch > ':') continue;
    c.cells.push_back({kCounterLeft + kCounterCellPitch * i, clientBottom - kCounterTopUp,
                       kDigitCellWidth * (ch - '0'), ch == ':' ? kPercentCellWidth : kDigitCellWidth, kCellHeight});
  }
  return c;
}

void FillPixels(PixelImage& image, const Rect& r, uint32_t rgb) {
  const int left = std::max(r.left, 0);
  const int top = std::max(r.top, 0);
  const int right = std::min(r.right, image.width);
  const int bottom = std::min(r.bottom, image.height);
  for (int y = top; y < bottom; ++y) {
    uint32_t* line = image.pixels + static_cast<long>(y) * image.stride;
    for (int x = left; x < right; ++x) line[x] = kOpaque | (rgb & kColourBits);
  }
}

void XorCell(PixelImage& dest, const ConstPixelImage& source, const CounterCell& cell) {
  for (int row = 0; row < cell.height; ++row) {
    const int ty = cell.destY + row;
    const int fy = row;
    if (ty < 0 || ty >= dest.height || fy >= source.height) continue;
    uint32_t* to = dest.pixels + static_cast<long>(ty) * dest.stride;
    const uint32_t* from = source.pixels + static_cast<long>(fy) * source.stride;
    for (int col = 0; col < cell.width; ++col) {
      const int tx = cell.destX + col;
      const int fx = cell.sourceX + col;
      if (tx < 0 || tx >= dest.width || fx < 0 || fx >= source.width) continue;
      // The mask keeps the top byte. A white strip pixel inverts what lies below, white to black
      // and the blue bar to yellow; a black one changes nothing.
      to[tx] ^= from[fx] & kColourBits;
    }
  }
}

void RenderProgress(PixelImage& client, const ProgressComposition& composition, const ConstPixelImage* strip) {
  // The white fill leaves one pixel of this black showing as the outline. The counter comes last,
  // as a later fill would erase it.
  FillPixels(client, composition.frame, kProgressBlack);
  FillPixels(client, composition.inside, kProgressWhite);
  FillPixels(client, composition.bar, kProgressBlue);
  if (strip == nullptr) return;
  for (const CounterCell& cell : composition.cells) XorCell(client, *strip, cell);
}
