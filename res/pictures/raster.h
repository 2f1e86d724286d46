// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

// A small true-colour canvas that the artwork is painted on before it is
// reduced to the palette of its file.
struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

Rgb Mix(Rgb a, Rgb b, double t);  // t 0 gives a, 1 gives b

class Raster {
 public:
  Raster(int width, int height, Rgb fill = {});

  int Width() const { return width; }
  int Height() const { return height; }
  Rgb At(int x, int y) const { return pixels[Index(x, y)]; }
  void Set(int x, int y, Rgb c);
  // Alpha of every pixel: 255 opaque, 0 transparent (only the icon uses it).
  uint8_t AlphaAt(int x, int y) const { return alpha[Index(x, y)]; }
  void ClearAlpha() { alpha.assign(alpha.size(), 0); }

  // Point inside the shape, in pixel coordinates (pixel centres at +0.5).
  using Shape = std::function<bool(double x, double y)>;
  // Colour of the shape at a point, so gradients need no extra pass.
  using Paint = std::function<Rgb(double x, double y)>;
  // Fills the shape within the bounding box with 4x4 supersampling, so curved
  // edges are smoothed; covered pixels become opaque.
  void Fill(int left, int top, int right, int bottom, const Shape& shape, const Paint& paint);
  void FillRect(int left, int top, int right, int bottom, Rgb c);

 private:
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * width + x; }
  int width;
  int height;
  std::vector<Rgb> pixels;
  std::vector<uint8_t> alpha;
};

// Shapes used by the artwork.
Raster::Shape Ellipse(double cx, double cy, double rx, double ry);
Raster::Shape RoundedBox(double left, double top, double right, double bottom, double radius);
Raster::Paint Solid(Rgb c);
