// SPDX-License-Identifier: GPL-2.0-or-later
#include "res/pictures/artwork.h"

#include <algorithm>
#include <cmath>

#include "res/pictures/pixel_fonts.h"

namespace {

// Paints the program's pictures from code: the main view's background, the counter's digit strip
// and the icon. The background is filled directly on a Raster, while the icon is first built as a
// Drawing, so that the same shapes can also be written as SVG. Both use LensDrawing for the
// camera's lens. Shapes are laid over each other in call order, so moving a fill changes what
// hides what. The digit strip goes another way and writes palette indices straight into an
// IndexedImage.
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kYellowInk{255, 255, 0};
constexpr uint8_t kStripBlack = 0;
// This and kStripBlack are positions in SixteenColours, where entry 0 is black and entry 11 is
// {255, 255, 0}. Reordering that palette would recolour the strip.
constexpr uint8_t kStripYellow = 11;

constexpr Rgb kBodyLight{200, 204, 212};
constexpr Rgb kBodyDark{92, 96, 106};
constexpr Rgb kTrim{40, 42, 48};
constexpr Rgb kRingLight{230, 232, 236};
constexpr Rgb kRingDark{110, 112, 120};
constexpr Rgb kGlassDeep{8, 12, 40};
constexpr Rgb kGlassTint{40, 90, 170};

// Vertical light-to-dark paint, for metal and sky.
Raster::Paint Vertical(Rgb top, Rgb bottom, double y0, double y1) {
  return [=](double, double y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}

// A lens at (cx, cy) with outer radius r, as seen from the front.
Drawing LensDrawing(double cx, double cy, double r) {
  Drawing d;
  // The reference from emplace_back is used up within its own statement, because the next
  // emplace_back may move the parts. The ovals go from the largest to the smallest, since each
  // covers the middle of the one before.
  VerticalFill(d.emplace_back(Oval(cx, cy, r, r)), kRingLight, kRingDark, cy - r, cy + r);
  SolidFill(d.emplace_back(Oval(cx, cy, r * 0.86, r * 0.86)), kTrim);
  // The ring's gradient is turned round, dark at the top and light below, which makes this ring
  // look sunk into the outer one.
  VerticalFill(d.emplace_back(Oval(cx, cy, r * 0.78, r * 0.78)), kRingDark, kRingLight, cy - r, cy + r);
  RadialFill(d.emplace_back(Oval(cx, cy, r * 0.68, r * 0.68)), kGlassTint, kGlassDeep, cx, cy, r * 0.68);
  SolidFill(d.emplace_back(Oval(cx, cy, r * 0.30, r * 0.30)), {4, 6, 20});
  SolidFill(d.emplace_back(Oval(cx - r * 0.25, cy - r * 0.28, r * 0.16, r * 0.10)), {220, 235, 255});
  SolidFill(d.emplace_back(Oval(cx + r * 0.22, cy + r * 0.24, r * 0.06, r * 0.05)), {150, 180, 230});
  return d;
}

void DrawLens(Raster& c, double cx, double cy, double r) {
  // The box only has to enclose the lens, and the extra pixels make up for the cast cutting off
  // fractions. For centre (267, 147) and radius 62 it runs from (204, 84) to (331, 211).
  const int l = static_cast<int>(cx - r) - 1;
  const int t = static_cast<int>(cy - r) - 1;
  const int rr = static_cast<int>(cx + r) + 2;
  const int b = static_cast<int>(cy + r) + 2;
  PaintDrawing(c, LensDrawing(cx, cy, r), l, t, rr, b);
}

}  // namespace

int TitleWidth(std::string_view text, int scale) {
  if (text.empty()) return 0;
  // Each glyph takes one blank column after it, and the last one's is taken off again. Three
  // glyphs of width w at scale 2 need 3 * (w + 1) * 2 - 2 = 6w + 4 pixels.
  return static_cast<int>(text.size()) * (kTitleGlyphWidth + 1) * scale - scale;
}

void DrawTitle(Raster& canvas, std::string_view text, int x, int y, int scale, Rgb colour) {
  for (char ch : text) {
    if (const Glyph* glyph = TitleGlyph(ch)) {
      for (int row = 0; row < kTitleGlyphHeight; ++row) {
        for (int col = 0; col < kTitleGlyphWidth; ++col) {
          if ((*glyph)[row][col] == '#') {
            canvas.FillRect(x + col * scale, y + row * scale, x + (col + 1) * scale,
                            y + (row + 1) * scale, colour);
          }
        }
      }
    }
    // The advance also happens for a character without a glyph, which leaves a blank cell and
    // keeps the text as wide as TitleWidth says.
    x += (kTitleGlyphWidth + 1) * scale;
  }
}

Raster PaintBackground() {
  const int w = kBackgroundWidth;
  const int h = kBackgroundHeight;
  Raster c(w, h);
  c.Fill(0, 0, w, h, [](double, double) { return true; },
         [=](double x, double y) {
           // A night-blue sky that lightens towards a glow behind the camera.
           const double glow = std::hypot((x - w / 2.0) / w, (y - 130.0) / h);
           return Mix({40, 90, 170}, {6, 14, 44}, glow * 1.9);
         });

  // Camera body with its top plate, grip, flash, viewfinder and button.
  const double bl = 128, bt = 62, br = 378, bb = 212;
  // The top plate and the red button reach below the body's upper edge at y = 62 and are painted
  // before it, so the body hides their lower ends.
  c.Fill(0, 0, w, h, RoundedBox(bl + 20, bt - 20, bl + 112, bt + 8, 8),
         Vertical(kBodyLight, kBodyDark, bt - 20, bt + 8));
  c.Fill(0, 0, w, h, RoundedBox(br - 70, bt - 12, br - 30, bt + 4, 4), Solid({190, 40, 40}));
  c.Fill(0, 0, w, h, RoundedBox(bl, bt, br, bb, 18), Vertical(kBodyLight, kBodyDark, bt, bb));
  c.Fill(0, 0, w, h, RoundedBox(bl + 2, bt + 2, br - 2, bt + 14, 10),
         Vertical({240, 242, 246}, kBodyLight, bt, bt + 14));
  c.Fill(0, 0, w, h, RoundedBox(bl, bt + 40, bl + 46, bb - 16, 10), Solid(kTrim));
  for (int ridge = 0; ridge < 8; ++ridge) {
    // The ridges start at y = 110 and follow every 11 pixels, the last at 187, which keeps them
    // all inside the grip that spans 102 to 196.
    const int y = static_cast<int>(bt) + 48 + ridge * 11;
    c.FillRect(static_cast<int>(bl) + 8, y, static_cast<int>(bl) + 40, y + 3, {64, 66, 74});
  }
  c.Fill(0, 0, w, h, RoundedBox(br - 84, bt + 22, br - 24, bt + 48, 4),
         Vertical({250, 250, 240}, {170, 170, 160}, bt + 22, bt + 48));
  c.Fill(0, 0, w, h, RoundedBox(bl + 56, bt + 22, bl + 84, bt + 40, 3), Solid(kTrim));
  c.Fill(0, 0, w, h, Ellipse(bl + 70, bt + 31, 6, 5), Solid({60, 110, 180}));
  // Painted after the flash, whose lower left corner the lens overlaps.
  DrawLens(c, (bl + br) / 2 + 14, (bt + bb) / 2 + 10, 62);
  DrawTitle(c, "ZOOM", static_cast<int>(br) - 74, static_cast<int>(bb) - 22, 2, kTrim);

  // The product name, centred under the camera.
  const Rgb gold{255, 214, 80};
  const Rgb white{240, 244, 255};
  // The black copy, shifted by 2 pixels both ways, has to come first to show as a shadow behind
  // the gold one.
  DrawTitle(c, "NORVO", (w - TitleWidth("NORVO", 5)) / 2 + 2, 238 + 2, 5, kBlack);
  DrawTitle(c, "NORVO", (w - TitleWidth("NORVO", 5)) / 2, 238, 5, gold);
  DrawTitle(c, "JT605 ZOOM", (w - TitleWidth("JT605 ZOOM", 3)) / 2, 282, 3, white);
  DrawTitle(c, "FIRMWARE UPDATE", (w - TitleWidth("FIRMWARE UPDATE", 2)) / 2, 316, 2,
            {150, 180, 230});
  return c;
}

IndexedImage PaintDigitStrip() {
  IndexedImage strip{kDigitStripWidth, kDigitStripHeight, SixteenColours(), {}};
  strip.indices.assign(static_cast<size_t>(kDigitStripWidth) * kDigitStripHeight, kStripBlack);
  auto put = [&](const Glyph& glyph, int left) {
    for (int row = 0; row < kCounterCellHeight; ++row) {
      // The row's own length is used because the percent sign need not be as wide as a digit.
      // Nothing is clipped here: every cell has to fit within the strip, or the index runs into
      // the next row or past the end.
      for (size_t col = 0; col < glyph[row].size(); ++col) {
        if (glyph[row][col] == '#') {
          strip.indices[static_cast<size_t>(row) * kDigitStripWidth + left + col] = kStripYellow;
        }
      }
    }
  };
  for (int d = 0; d < 10; ++d) put(CounterDigit(d), kCounterDigitWidth * d);
  put(CounterPercent(), kCounterDigitWidth * 10);
  return strip;
}

Drawing IconDrawing(int size) {
  // Drawn on a 32-pixel grid and scaled.
  const double k = size / 32.0;
  Drawing d;
  SolidFill(d.emplace_back(Box(6 * k, 5 * k, 14 * k, 10 * k, 1.5 * k)), kBodyDark);
  SolidFill(d.emplace_back(Box(21 * k, 6 * k, 27 * k, 9 * k, 1 * k)), {200, 40, 40});
  VerticalFill(d.emplace_back(Box(1 * k, 8.5 * k, 31 * k, 27 * k, 4 * k)), kBodyLight, kBodyDark, 8 * k, 27 * k);
  SolidFill(d.emplace_back(Box(22 * k, 11 * k, 28 * k, 14.5 * k, 1 * k)), {250, 250, 230});
  const Drawing lens = LensDrawing(16 * k, 18 * k, 8.5 * k);
  d.insert(d.end(), lens.begin(), lens.end());
  return d;
}

Raster PaintIcon(int size) {
  Raster c(size, size);
  // The alpha is cleared before painting so that pixels no shape touches stay transparent.
  c.ClearAlpha();
  PaintDrawing(c, IconDrawing(size), 0, 0, size, size);
  return c;
}
