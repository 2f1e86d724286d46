// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <ostream>

#include "shell/core/dialog_units.h"

namespace {

// Checks the arithmetic that takes dialog units and point sizes to pixels. MulDivRounded computes
// a * b / c, rounding halves away from zero, and its cases include the products that the
// conversions need. The later tests cover the base units taken from a font's sample width and
// height, whole rectangles, and points at 96 dpi.
struct MulDivCase {
  int a, b, c, expected;
};
void PrintTo(const MulDivCase& m, std::ostream* os) { *os << m.a << "x" << m.b << "/" << m.c; }

class MulDivRoundedTest : public ::testing::TestWithParam<MulDivCase> {};

TEST_P(MulDivRoundedTest, RoundsHalfAwayFromZero) {
  const MulDivCase& m = GetParam();
  EXPECT_EQ(MulDivRounded(m.a, m.b, m.c), m.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MulDivRoundedTest,
                         ::testing::Values(MulDivCase{213, 6, 4, 320},   // 319.5 rounds up
                                           MulDivCase{42, 15, 8, 79},    // 78.75
                                           MulDivCase{1, 5, 4, 1},       // 1.25 rounds down
                                           MulDivCase{-3, 6, 4, -5},     // -4.5 away from zero
                                           MulDivCase{9, 96, 72, 12},    // 9 points at 96 dpi
                                           MulDivCase{8, 96, 72, 11},    // 10.67
                                           MulDivCase{70000, 70000, 100000, 49000}));  // product beyond 32 bits

TEST(BaseUnitsTest, AverageWidthIsRoundedHalfOfTheSamplePerTwoLetters) {
  // Sample of 52 letters 312 pixels wide: 312 / 26 = 12, (12 + 1) / 2 = 6.
  EXPECT_EQ(BaseUnitsFromMetrics(312, 15).x, 6);
  EXPECT_EQ(BaseUnitsFromMetrics(312, 15).y, 15);
  // 338 / 26 = 13 -> 7: odd halves round up.
  EXPECT_EQ(BaseUnitsFromMetrics(338, 15).x, 7);
  // The first division drops its remainder: 337 / 26 is 12, not 13, and (12 + 1) / 2 gives 6. One
  // more pixel of sample width tips the result to 7.
  EXPECT_EQ(BaseUnitsFromMetrics(337, 15).x, 6);
}

TEST(DialogRectTest, EdgesConvertOnTheirOwnSoNeighboursMeet) {
  const DialogBaseUnits units{7, 15};
  // The right edge here is 10 + 35 = 45 units, the same 45 at which the next rectangle starts, so
  // both become 78.75, rounded to 79. Rounding position and size separately could leave a gap or
  // an overlap of a pixel.
  const Rect left = DialogUnitRectToPixels(units, 10, 30, 35, 10);
  const Rect right = DialogUnitRectToPixels(units, 45, 40, 35, 10);
  EXPECT_EQ(left.right, right.left);
  EXPECT_EQ(left.bottom, right.top);
  EXPECT_EQ(left.left, DialogUnitsToPixelsX(units, 10));
  EXPECT_EQ(left.Width(), DialogUnitsToPixelsX(units, 45) - DialogUnitsToPixelsX(units, 10));
}

TEST(PointsTest, NinePointsAre12PixelsAt96Dpi) {
  EXPECT_EQ(PointsToPixels(9), 12);
  EXPECT_EQ(PointsToPixels(8), 11);
}

}  // namespace
