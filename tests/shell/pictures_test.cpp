// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <cstdint>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "res/pictures/embedded_pictures.h"
#include "shell/qt_picture.h"

namespace {

// Checks the embedded pictures twice: as raw bytes against the fields of their file formats, and
// as images loaded through QtPictureSource. Le reads little-endian numbers at a byte offset,
// ReadDib builds on it to pick out the info header, and the bitmap and icon tests share both. The
// remaining tests look at the pixels, mainly to see that the digit strip can be cut into cells at
// a fixed pitch.
uint32_t Le(std::span<const uint8_t> b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

// What a bitmap's info header says, at `at` (14 in a .bmp, the entry's
// offset in an .ico).
struct DibInfo {
  int32_t width;
  int32_t height;
  int bitsPerPixel;
  uint32_t compression;
  uint32_t coloursUsed;
};

// The offsets count from the start of the info header, not from the start of the file. Width and
// height are signed in this format, and a negative height would mean rows stored from the top
// down.
DibInfo ReadDib(std::span<const uint8_t> b, size_t at) {
  return {static_cast<int32_t>(Le(b, at + 4, 4)), static_cast<int32_t>(Le(b, at + 8, 4)),
          static_cast<int>(Le(b, at + 14, 2)), Le(b, at + 16, 4), Le(b, at + 32, 4)};
}

struct BitmapCase {
  const char* name;
  int resourceId;
  int width;
  int height;
  int bitsPerPixel;
};

void PrintTo(const BitmapCase& c, std::ostream* out) { *out << c.name; }

class BitmapFiles : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(BitmapFiles, SizeAndColourDepth) {
  const BitmapCase& c = GetParam();
  const auto bytes = FindEmbeddedPicture(c.name);
  // A file header of 14 bytes and an info header of 40 make 54, so anything longer has at least
  // some data after them. The fixed offsets read below depend on this check.
  ASSERT_GT(bytes.size(), 54u) << c.name << " is missing";
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(Le(bytes, 2, 4), bytes.size()) << "file size field";
  const DibInfo info = ReadDib(bytes, 14);
  EXPECT_EQ(info.width, c.width);
  EXPECT_EQ(info.height, c.height) << "bottom-up rows, as the classic format has them";
  EXPECT_EQ(info.bitsPerPixel, c.bitsPerPixel);
  EXPECT_EQ(info.compression, 0u);
  // The palette can't have more entries than the depth can address: 256 at 8 bits and 16 at 4
  // bits.
  EXPECT_LE(info.coloursUsed, 1u << c.bitsPerPixel);

  QtPictureSource source;
  const auto picture = source.LoadPicture(c.resourceId);
  ASSERT_NE(picture, nullptr);
  const QImage* image = PictureImage(picture.get());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), QSize(c.width, c.height));
}

INSTANTIATE_TEST_SUITE_P(Pictures, BitmapFiles,
                         ::testing::Values(BitmapCase{"background.bmp", 109, 506, 358, 8},
                                           BitmapCase{"digits.bmp", 135, 96, 16, 4}),
                         [](const auto& info) { return info.param.resourceId == 109 ? "Background" : "DigitStrip"; });

TEST(PictureSource, KnowsOnlyTheBackgroundAndTheDigitStrip) {
  QtPictureSource source;
  // The ids next to 109 and 135 are tried as well, so a range check in place of an exact match
  // would be noticed.
  for (int id : {0, 2, 108, 110, 134, 136, -1}) EXPECT_EQ(source.LoadPicture(id), nullptr) << "id " << id;
  EXPECT_TRUE(FindEmbeddedPicture("nothing.bmp").empty());
  EXPECT_EQ(PictureImage(nullptr), nullptr);
}

class DigitStrip : public ::testing::Test {
 protected:
  void SetUp() override {
    QtPictureSource source;
    picture = source.LoadPicture(135);
    ASSERT_NE(picture, nullptr);
    // After conversion every pixel is a plain RGB value, so the tests can compare colours without
    // going through the palette.
    strip = PictureImage(picture.get())->convertToFormat(QImage::Format_RGB32);
  }
  QRgb At(int x, int y) const { return strip.pixel(x, y) & 0xFFFFFFu; }
  // The glyph of a cell as text, to tell cells apart.
  std::string Cell(int left, int width) const {
    // Joins the ten glyph rows into one string without separators. Two cells of equal width look
    // the same exactly when their strings are equal.
    std::string s;
    for (int y = 0; y < 10; ++y)
      for (int x = left; x < left + width; ++x) s += At(x, y) == 0xFFFF00 ? '#' : '.';
    return s;
  }
  std::unique_ptr<Picture> picture;
  QImage strip;
};

TEST_F(DigitStrip, YellowGlyphsOnBlackAndBlackOutsideTheCells) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 96; ++x) {
      const QRgb c = At(x, y);
      // Ten cells of 8 pixels and one of 12 fill 10 * 8 + 12 = 92 columns, and glyphs are 10 rows
      // high. Whatever lies beyond that in the 96 by 16 picture must be black.
      if (x >= 92 || y >= 10) {
        ASSERT_EQ(c, 0x000000u) << "unused part at " << x << "," << y;
      } else {
        ASSERT_TRUE(c == 0x000000u || c == 0xFFFF00u) << "colour " << std::hex << c << " at " << std::dec << x
                                                       << "," << y;
      }
    }
  }
}

TEST_F(DigitStrip, ElevenDistinctCellsThatNeverTouch) {
  std::set<std::string> glyphs;
  for (int cell = 0; cell < 11; ++cell) {
    const int left = 8 * cell;
    // The last cell is wider: it starts at 80 and reaches to column 91.
    const int width = cell == 10 ? 12 : 8;
    const std::string glyph = Cell(left, width);
    EXPECT_NE(glyph.find('#'), std::string::npos) << "cell " << cell << " is empty";
    glyphs.insert(glyph);
    // The counter sets cells side by side at a pitch of 8.
    for (int y = 0; y < 10; ++y) {
      // A black last column keeps neighbouring glyphs apart when they are drawn side by side.
      EXPECT_EQ(At(left + width - 1, y), 0x000000u) << "cell " << cell << " touches its right edge, row " << y;
    }
  }
  // A set drops duplicates, so two equal glyphs would make it smaller than 11.
  EXPECT_EQ(glyphs.size(), 11u);
}

TEST(Icon, SixteenAndTwoFiftySixColourImagesAndAPng) {
  const auto ico = FindEmbeddedPicture("jt605fw.ico");
  ASSERT_GT(ico.size(), 6u + 2 * 16);
  EXPECT_EQ(Le(ico, 2, 2), 1u) << "an icon, not a cursor";
  ASSERT_EQ(Le(ico, 4, 2), 2u);
  std::vector<int> depths;
  for (size_t entry = 0; entry < 2; ++entry) {
    // The icon directory has a header of 6 bytes followed by entries of 16 bytes, so the second
    // entry starts at byte 22. Within an entry, the offset of the image data is found at byte 12.
    const size_t at = 6 + 16 * entry;
    EXPECT_EQ(ico[at], 32);
    EXPECT_EQ(ico[at + 1], 32);
    const DibInfo info = ReadDib(ico, Le(ico, at + 12, 4));
    EXPECT_EQ(info.width, 32);
    // An icon's info header counts the colour image and the mask together, so 32 rows are given as
    // 64.
    EXPECT_EQ(info.height, 64) << "colour image and mask";
    EXPECT_EQ(static_cast<int>(Le(ico, at + 6, 2)), info.bitsPerPixel);
    depths.push_back(info.bitsPerPixel);
  }
  EXPECT_EQ(depths, (std::vector<int>{4, 8}));

  const auto png = FindEmbeddedPicture("jt605fw.png");
  const QImage image = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
  ASSERT_EQ(image.size(), QSize(32, 32));
  EXPECT_TRUE(image.hasAlphaChannel());
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the corners are transparent";
  EXPECT_EQ(qAlpha(image.pixel(16, 18)), 255);
  EXPECT_FALSE(QtPictureSource::LoadIcon().isNull());
}

TEST(Background, UsesItsPaletteAndIsNotBlank) {
  QtPictureSource source;
  const auto picture = source.LoadPicture(109);
  ASSERT_NE(picture, nullptr);
  const QImage image = PictureImage(picture.get())->convertToFormat(QImage::Format_RGB32);
  std::set<QRgb> colours;
  // Every third pixel in both directions is enough to tell a real picture from a flat fill. An
  // 8-bit image can't show more than 256 colours, which gives the upper limit.
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 16u) << "a picture, not a flat fill";
  EXPECT_LE(colours.size(), 256u);
}

}  // namespace
