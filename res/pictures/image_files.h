// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <vector>

#include "res/pictures/raster.h"

// Palettised pictures and the file formats they are stored in.
using Palette = std::vector<Rgb>;
using Bytes = std::vector<uint8_t>;

// The sixteen colours of the classic VGA set; index 0 black, 11 yellow.
Palette SixteenColours();
// A 6x6x6 colour cube followed by greys and blues for smooth gradients.
Palette TwoFiftySixColours();

struct IndexedImage {
  int width = 0;
  int height = 0;
  Palette palette;
  std::vector<uint8_t> indices;  // row by row from the top
};

// Nearest palette colour per pixel; `dither` adds a fixed 4x4 ordered pattern
// so that gradients do not band (the result is the same on every build).
IndexedImage Reduce(const Raster& picture, const Palette& palette, bool dither);

// A Windows bitmap file with a 4- or 8-bit palette, bottom-up rows.
Bytes BmpFile(const IndexedImage& image, int bitsPerPixel);
// An icon file with one image per entry (32x32 at 4 and 8 bits); pixels whose
// alpha is below half are transparent.
Bytes IcoFile(const std::vector<IndexedImage>& images, const std::vector<int>& bitsPerPixel,
              const Raster& alphaSource);
// A PNG file, RGBA, stored uncompressed (zlib stored blocks).
Bytes PngFile(const Raster& picture);
