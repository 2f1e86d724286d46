// SPDX-License-Identifier: GPL-2.0-or-later
#include "res/pictures/raster.h"

#include <algorithm>
#include <cmath>

// Blends colours, keeps the pixel canvas and builds the shape and paint functions that its Fill
// calls. Fill turns the share of sample points inside a shape into a coverage, takes one colour
// from the paint and merges it into the pixel and alpha planes, with Mix where something already
// lies there. The returned shapes and paints hold copies of their arguments, so they outlive the
// call that made them.
Rgb Mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  auto channel = [t](uint8_t from, uint8_t to) {
    return static_cast<uint8_t>(std::lround(from + (to - from) * t));
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

// The alpha plane takes its size from pixels, so pixels must stay declared before alpha in the
// class.
Raster::Raster(int w, int h, Rgb fill)
    : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill), alpha(pixels.size(), 255) {}

void Raster::Set(int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  pixels[Index(x, y)] = c;
  alpha[Index(x, y)] = 255;
}

void Raster::Fill(int left, int top, int right, int bottom, const Shape& shape, const Paint& paint) {
  constexpr int kSamples = 4;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width);
  bottom = std::min(bottom, height);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      int inside = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          if (shape(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples)) ++inside;
        }
      }
      if (inside == 0) continue;
      // Eight of the sixteen samples inside give 0.5, stored as alpha 128 on a transparent pixel.
      const double cover = static_cast<double>(inside) / (kSamples * kSamples);
      const size_t i = Index(x, y);
      const Rgb colour = paint(x + 0.5, y + 0.5);
      // Edge pixels of a transparent canvas take the full colour and a partial
      // alpha; on an opaque canvas they blend with what lies beneath.
      if (alpha[i] == 0) {
        pixels[i] = colour;
        alpha[i] = static_cast<uint8_t>(std::lround(cover * 255));
      } else {
        pixels[i] = Mix(pixels[i], colour, cover);
        // Taking the larger alpha keeps an opaque pixel at 255 under a soft edge.
        alpha[i] = std::max<uint8_t>(alpha[i], static_cast<uint8_t>(std::lround(cover * 255)));
      }
    }
  }
}

void Raster::FillRect(int left, int top, int right, int bottom, Rgb c) {
  for (int y = std::max(top, 0); y < std::min(bottom, height); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, width); ++x) Set(x, y, c);
  }
}

Raster::Shape Ellipse(double cx, double cy, double rx, double ry) {
  return [=](double x, double y) {
    const double dx = (x - cx) / rx;
    const double dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
  };
}

Raster::Shape RoundedBox(double left, double top, double right, double bottom, double radius) {
  return [=](double x, double y) {
    if (x < left || x > right || y < top || y > bottom) return false;
    // The nearest point of the box inset by radius; clamp needs radius to be at most half of each
    // side. With a box from 0 to 10 and radius 3, (1, 1) is measured from (3, 3): 8 is within 9,
    // so it is inside.
    const double nx = std::clamp(x, left + radius, right - radius);
    const double ny = std::clamp(y, top + radius, bottom - radius);
    const double dx = x - nx;
    const double dy = y - ny;
    return dx * dx + dy * dy <= radius * radius;
  };
}

Raster::Paint Solid(Rgb c) {
  return [c](double, double) { return c; };
}
