// SPDX-License-Identifier: GPL-2.0-or-later
#include "res/pictures/image_files.h"

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>

namespace {

// Turns pictures into the bytes of BMP, ICO and PNG files without an image library. Reduce first
// maps a Raster to palette indices; BmpFile and IcoFile then share PutDib for the header, palette
// and pixel rows, and each adds its own wrapping. PngFile works on the Raster directly and keeps
// its full colour and alpha. The helpers append to a byte vector, so the order of the calls is the
// layout of the file. BMP and ICO numbers are little-endian, while PNG's are big-endian.
void Put16(Bytes& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void Put32BigEndian(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back((v >> shift) & 0xFF);
}

int Distance(Rgb a, int r, int g, int b) {
  const int dr = a.r - r;
  const int dg = a.g - g;
  const int db = a.b - b;
  // Green weighs most to the eye.
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

size_t RowBytes(int width, int bitsPerPixel) {
  // Rows are padded to a multiple of four bytes: 506 pixels at 8 bits take 508 bytes, and 32
  // pixels at 1 bit take 4.
  return ((static_cast<size_t>(width) * bitsPerPixel + 31) / 32) * 4;
}

// BITMAPINFOHEADER, palette and bottom-up pixel rows (`rowsHigh` is the
// height written to the header; icons double it for their mask).
void PutDib(Bytes& out, const IndexedImage& image, int bitsPerPixel, int rowsHigh) {
  const size_t colours = size_t{1} << bitsPerPixel;
  if (image.palette.size() > colours) throw std::runtime_error("palette too large for the depth");
  const size_t rowBytes = RowBytes(image.width, bitsPerPixel);
  Put32(out, 40);
  Put32(out, image.width);
  Put32(out, rowsHigh);
  Put16(out, 1);
  Put16(out, bitsPerPixel);
  Put32(out, 0);  // uncompressed
  // Counts the colour rows only, even for an icon, where rowsHigh also covers the mask.
  Put32(out, static_cast<uint32_t>(rowBytes * image.height));
  Put32(out, 3780);  // 96 dpi in pixels per metre
  Put32(out, 3780);
  Put32(out, static_cast<uint32_t>(colours));
  Put32(out, 0);
  // The table is filled up with black to the full 16 or 256 entries, because the header announces
  // that many and BmpFile computes the pixel offset from it. Entries are stored blue first, with a
  // fourth byte of zero.
  for (size_t i = 0; i < colours; ++i) {
    const Rgb c = i < image.palette.size() ? image.palette[i] : Rgb{};
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  for (int y = image.height - 1; y >= 0; --y) {
    Bytes row(rowBytes, 0);
    for (int x = 0; x < image.width; ++x) {
      const uint8_t index = image.indices[static_cast<size_t>(y) * image.width + x];
      if (bitsPerPixel == 8) {
        row[x] = index;
      } else {
        // Two pixels share a byte, the left one in the high half: indices 11 and 0 give 0xB0. An
        // index above 15 would spill into its neighbour, and every depth other than 8 ends up
        // here, so the depth must be 4 or 8.
        row[x / 2] |= (x % 2 == 0) ? (index << 4) : index;
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
}

uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutPngChunk(Bytes& out, const char* type, const Bytes& data) {
  // The length counts the data alone, while the checksum at the end covers the type and the data.
  // `type` must have at least four characters.
  Put32BigEndian(out, static_cast<uint32_t>(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  Put32BigEndian(out, Crc32(typed.data(), typed.size()));
}

}  // namespace

Palette SixteenColours() {
  return {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
          {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
          {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
          {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
}

Palette TwoFiftySixColours() {
  // The 216 colours of the cube, 25 greys and 15 blues make exactly 256 entries, which fills an
  // 8-bit palette; one more would make PutDib throw.
  Palette p;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)});
  // Greys between the cube's own six.
  for (int i = 1; i <= 25; ++i) {
    const auto v = static_cast<uint8_t>(i * 255 / 26);
    p.push_back({v, v, v});
  }
  // Night blues of the background.
  for (int i = 0; i < 15; ++i) {
    p.push_back({uint8_t(4 + i * 3), uint8_t(10 + i * 6), uint8_t(30 + i * 11)});
  }
  return p;
}

IndexedImage Reduce(const Raster& picture, const Palette& palette, bool dither) {
  static constexpr std::array<int, 16> kBayer = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
  IndexedImage image{picture.Width(), picture.Height(), palette, {}};
  image.indices.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgb c = picture.At(x, y);
      // The 4 by 4 pattern repeats over the picture and shifts all three channels by the same
      // amount, from (0 - 8) * 2 = -16 to (15 - 8) * 2 = 14. Neighbouring pixels of one shade then
      // fall on different palette entries, which breaks up bands in smooth gradients.
      const int offset = dither ? (kBayer[(y % 4) * 4 + x % 4] - 8) * 2 : 0;
      const int r = std::clamp(c.r + offset, 0, 255);
      const int g = std::clamp(c.g + offset, 0, 255);
      const int b = std::clamp(c.b + offset, 0, 255);
      int best = 0;
      int bestDistance = INT_MAX;
      for (size_t i = 0; i < palette.size(); ++i) {
        const int d = Distance(palette[i], r, g, b);
        // The strict comparison lets the lowest index win a tie, so a colour that occurs twice in
        // the palette uses its first place. The index is stored in a byte, which limits the
        // palette to 256 entries.
        if (d < bestDistance) {
          bestDistance = d;
          best = static_cast<int>(i);
        }
      }
      image.indices[static_cast<size_t>(y) * image.width + x] = static_cast<uint8_t>(best);
    }
  }
  return image;
}

Bytes BmpFile(const IndexedImage& image, int bitsPerPixel) {
  Bytes dib;
  PutDib(dib, image, bitsPerPixel, image.height);
  const uint32_t headerSize = 14;
  const uint32_t paletteSize = 4u << bitsPerPixel;
  Bytes out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<uint32_t>(headerSize + dib.size()));
  Put32(out, 0);
  // The pixels start after both headers and the palette: 14 + 40 + 1024 = 1078 at 8 bits, 14 + 40
  // + 64 = 118 at 4 bits.
  Put32(out, headerSize + 40 + paletteSize);
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

// `images` and `bitsPerPixel` run in parallel, one depth per image. The mask of each image is read
// from alphaSource at the same coordinates, so all images must have its size.
Bytes IcoFile(const std::vector<IndexedImage>& images, const std::vector<int>& bitsPerPixel,
              const Raster& alphaSource) {
  std::vector<Bytes> entries;
  for (size_t n = 0; n < images.size(); ++n) {
    const IndexedImage& image = images[n];
    Bytes dib;
    PutDib(dib, image, bitsPerPixel[n], image.height * 2);
    const size_t maskRow = RowBytes(image.width, 1);
    for (int y = image.height - 1; y >= 0; --y) {
      Bytes row(maskRow, 0);
      for (int x = 0; x < image.width; ++x) {
        // A set mask bit means transparent, and the leftmost pixel is the highest bit: x = 10 sets
        // 0x20 in byte 1. The mask has no half tones, so alpha is cut at 128.
        if (alphaSource.AlphaAt(x, y) < 128) row[x / 8] |= 0x80 >> (x % 8);
      }
      dib.insert(dib.end(), row.begin(), row.end());
    }
    entries.push_back(std::move(dib));
  }
  Bytes out;
  Put16(out, 0);
  Put16(out, 1);  // icon
  Put16(out, static_cast<uint32_t>(entries.size()));
  // The image data follows the 6-byte header and one 16-byte entry per image, so with two images
  // the first starts at 38. The entries are built beforehand because their sizes are needed here.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(entries.size());
  for (size_t n = 0; n < entries.size(); ++n) {
    const int bits = bitsPerPixel[n];
    out.push_back(static_cast<uint8_t>(images[n].width));
    out.push_back(static_cast<uint8_t>(images[n].height));
    out.push_back(bits == 4 ? 16 : 0);  // colour count, 0 for 256
    out.push_back(0);
    Put16(out, 1);
    Put16(out, bits);
    Put32(out, static_cast<uint32_t>(entries[n].size()));
    Put32(out, offset);
    offset += static_cast<uint32_t>(entries[n].size());
  }
  for (const Bytes& e : entries) out.insert(out.end(), e.begin(), e.end());
  return out;
}

Bytes PngFile(const Raster& picture) {
  const int w = picture.Width();
  const int h = picture.Height();
  Bytes raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < w; ++x) {
      const Rgb c = picture.At(x, y);
      raw.insert(raw.end(), {c.r, c.g, c.b, picture.AlphaAt(x, y)});
    }
  }
  Bytes z = {0x78, 0x01};
  constexpr size_t kMaxStored = 65535;
  // The data goes into stored deflate blocks, uncompressed, whose 16-bit length allows 65535 bytes
  // each. A 128 by 128 picture has 128 * (1 + 512) = 65664 bytes and needs two blocks, of 65535
  // and 129. An empty picture still gets one empty final block, and the break then ends the loop.
  for (size_t pos = 0; pos < raw.size() || raw.empty(); pos += kMaxStored) {
    const size_t len = std::min(kMaxStored, raw.size() - pos);
    z.push_back(pos + len >= raw.size() ? 1 : 0);
    Put16(z, static_cast<uint32_t>(len));
    // Each stored block repeats its length with all bits inverted, which a decoder checks.
    Put16(z, static_cast<uint32_t>(~len & 0xFFFF));
    z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + len);
    if (raw.empty()) break;
  }
  // Adler-32, which closes the zlib stream, is taken over the uncompressed bytes, not over the
  // block headers. It is separate from the CRC that PutPngChunk adds to each chunk.
  uint32_t a = 1;
  uint32_t b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  Put32BigEndian(z, (b << 16) | a);

  Bytes ihdr;
  Put32BigEndian(ihdr, w);
  Put32BigEndian(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutPngChunk(out, "IHDR", ihdr);
  PutPngChunk(out, "IDAT", z);
  PutPngChunk(out, "IEND", {});
  return out;
}
