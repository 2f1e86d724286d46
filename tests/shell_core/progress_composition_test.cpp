// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "shell/core/progress_composition.h"

namespace {

// Checks the layout that ComposeProgress computes and the pixels that RenderProgress draws from
// it. The table cases compare the bar's right edge and the cells of the percent counter, the
// single tests the frame, the colours and the clipping. The drawing tests use a strip filled with
// the glyph colour, so a drawn cell changes its whole area and single pixels can be predicted.
constexpr int kBottom = 60;
constexpr int kWidth = 320;

struct CounterCase {
  int percent;
  std::vector<int> sourceXs;  // one per drawn cell
  // Has to be as long as sourceXs: the loop below indexes both, but only the length of sourceXs is
  // compared with the cells.
  std::vector<int> destXs;
  int barRight;
};
void PrintTo(const CounterCase& c, std::ostream* os) { *os << c.percent << "%"; }

class ComposeProgressTest : public ::testing::TestWithParam<CounterCase> {};

TEST_P(ComposeProgressTest, BarAndCounterCells) {
  const CounterCase& c = GetParam();
  const ProgressComposition p = ComposeProgress(kBottom, c.percent);
  EXPECT_EQ(p.bar.right, c.barRight);
  ASSERT_EQ(p.cells.size(), c.sourceXs.size());
  for (size_t i = 0; i < p.cells.size(); ++i) {
    EXPECT_EQ(p.cells[i].sourceX, c.sourceXs[i]) << "cell " << i;
    EXPECT_EQ(p.cells[i].destX, c.destXs[i]) << "cell " << i;
    EXPECT_EQ(p.cells[i].destY, kBottom - 27);
    EXPECT_EQ(p.cells[i].width, c.sourceXs[i] == 80 ? 12 : 8);
  }
}

// The bar's right edge is 10 + 3 * percent: 42 gives 136, and -5 gives -5 with no lower limit. A
// digit's source is 8 times its value and the percent sign stands at 80, so 42 reads 32, 16, 80.
// The last cell stays at 164 and digits are added leftwards in steps of 8.
INSTANTIATE_TEST_SUITE_P(Percents, ComposeProgressTest,
                         ::testing::Values(CounterCase{0, {0, 80}, {156, 164}, 10},
                                           CounterCase{42, {32, 16, 80}, {148, 156, 164}, 136},
                                           CounterCase{50, {40, 0, 80}, {148, 156, 164}, 160},
                                           CounterCase{100, {8, 0, 0, 80}, {140, 148, 156, 164}, 310},
                                           CounterCase{-5, {40, 80}, {156, 164}, -5}));  // the '-' has no cell

TEST(ComposeProgressTest, FrameAndInsideCountFromTheBottom) {
  const ProgressComposition p = ComposeProgress(kBottom, 100);
  EXPECT_EQ(p.frame.left, 9);
  EXPECT_EQ(p.frame.top, kBottom - 31);
  EXPECT_EQ(p.frame.right, 311);
  EXPECT_EQ(p.frame.bottom, kBottom - 11);
  // 100 percent fills exactly the white inside.
  EXPECT_EQ(p.bar.left, p.inside.left);
  EXPECT_EQ(p.bar.right, p.inside.right);
  EXPECT_EQ(p.bar.top, p.inside.top);
  EXPECT_EQ(p.bar.bottom, p.inside.bottom);
}

// A strip as the generator paints it: yellow glyph pixels on black.
std::vector<uint32_t> SolidStrip() { return std::vector<uint32_t>(96 * 16, 0xFFFF00); }

TEST(RenderProgressTest, CounterIsXoredOverTheBarAndTheWhiteInside) {
  std::vector<uint32_t> client(kWidth * kBottom, 0xC0C0C0);
  PixelImage image{client.data(), kWidth, kBottom, kWidth};
  std::vector<uint32_t> strip = SolidStrip();
  const ConstPixelImage stripImage{strip.data(), 96, 16, 96};
  // At 50 percent the bar ends at 160 and the cells start at 148, 156 and 164, so x 150 hits a
  // digit on the bar and x 165 the percent sign past it.
  RenderProgress(image, ComposeProgress(kBottom, 50), &stripImage);
  const auto at = [&](int x, int y) { return client[y * kWidth + x] & 0xFFFFFF; };
  EXPECT_EQ(at(9, kBottom - 31), 0x000000u);        // outline
  EXPECT_EQ(at(20, kBottom - 20), 0x0000FFu);       // bar
  EXPECT_EQ(at(200, kBottom - 20), 0xFFFFFFu);      // inside beyond the bar
  EXPECT_EQ(at(150, kBottom - 25), 0xFFFFFFu);      // yellow over blue: white
  EXPECT_EQ(at(165, kBottom - 25), 0x0000FFu);      // yellow over white: blue
  EXPECT_EQ(at(5, kBottom - 20), 0xC0C0C0u);        // background untouched
  EXPECT_EQ(at(150, kBottom - 16), 0x0000FFu);      // below the 10 rows of a cell
}

TEST(RenderProgressTest, ClipsToTheImage) {
  // A client smaller than the frame needs: nothing is written outside it.
  std::vector<uint32_t> client(100 * 20 + 1, 0x123456);
  // With a bottom of 20 the frame runs from y -11 to 9 and from x 9 to 311, so it crosses the top
  // and the right edge. The spare last element lies directly behind the image.
  PixelImage image{client.data(), 100, 20, 100};
  std::vector<uint32_t> strip = SolidStrip();
  const ConstPixelImage stripImage{strip.data(), 96, 16, 96};
  RenderProgress(image, ComposeProgress(20, 100), &stripImage);
  EXPECT_EQ(client.back(), 0x123456u);
}

}  // namespace
