// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <ostream>

#include "shell/core/background_nest.h"

namespace {

// Checks the nested rectangles that BackgroundNest derives from a view's size. The first covers
// the whole view and each next one moves 7 pixels in from the left and 5 up from the bottom; a
// view 506 wide or 358 high gets none.
struct NestCase {
  int width, height;
  size_t copies;
  Rect innermost;  // when there is a copy
};

void PrintTo(const NestCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class BackgroundNestTest : public ::testing::TestWithParam<NestCase> {};

TEST_P(BackgroundNestTest, CopiesAndInnermostRectangle) {
  const NestCase& c = GetParam();
  const std::vector<Rect> nest = BackgroundNest({0, 0, c.width, c.height});
  ASSERT_EQ(nest.size(), c.copies);
  // front() and back() are undefined on an empty vector, so the cases with no copies end here.
  if (nest.empty()) return;
  EXPECT_EQ(nest.front().Width(), c.width);
  EXPECT_EQ(nest.front().Height(), c.height);
  const Rect& r = nest.back();
  EXPECT_EQ(r.left, c.innermost.left);
  EXPECT_EQ(r.top, c.innermost.top);
  EXPECT_EQ(r.right, c.innermost.right);
  EXPECT_EQ(r.bottom, c.innermost.bottom);
  for (size_t i = 1; i < nest.size(); ++i) {
    EXPECT_EQ(nest[i].left - nest[i - 1].left, 7);
    EXPECT_EQ(nest[i - 1].bottom - nest[i].bottom, 5);
  }
}

// For 640x400, four steps give 4 * 7 = 28 and 4 * 5 = 20, leaving 584x360; a fifth would be 350
// high, too low.
INSTANTIATE_TEST_SUITE_P(Sizes, BackgroundNestTest,
                         ::testing::Values(NestCase{506, 900, 0, {}}, NestCase{1200, 358, 0, {}},
                                           NestCase{506, 358, 0, {}}, NestCase{507, 359, 1, {0, 0, 507, 359}},
                                           NestCase{640, 400, 5, {28, 20, 612, 380}},
                                           NestCase{1000, 700, 35, {238, 170, 762, 530}}));

}  // namespace
