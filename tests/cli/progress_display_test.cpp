// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/progress_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Percent after block k, as the download reports it.
int32_t PercentAfter(int block) { return static_cast<int32_t>((block + 1) * 100 / 2048); }

TEST(ProgressDisplay, PlainLineEveryTenPercent) {
  ProgressDisplay display(false);
  std::string all = display.Start(1000);
  std::vector<std::string> lines;
  for (int k = 0; k < 2048; ++k) {
    const std::string text = display.Block(PercentAfter(k), 1000 + (k + 1) * 100);
    if (!text.empty()) lines.push_back(text);
  }
  ASSERT_EQ(lines.size(), 10u);
  // 204 blocks are still 9%, so the 205th is the first at 10%. At 100 ms a block it comes after
  // 20.5 s, shown as 0:20, and the 1843 blocks left need 184.3 s, or 3:04.
  EXPECT_EQ(lines[0], " 10%  block  205 of 2048  elapsed 0:20  left 3:04\n");
  EXPECT_EQ(lines[9], "100%  block 2048 of 2048  elapsed 3:24  left 0:00\n");
  EXPECT_EQ(display.Finish(true, 100, 1000 + 204800), "Firmware sent in 3:24.\n");
}

TEST(ProgressDisplay, TerminalLineRedrawnInPlace) {
  ProgressDisplay display(true);
  EXPECT_EQ(display.Start(0), "\r  0%  block    0 of 2048  elapsed 0:00  left --:--\x1b[K");
  // Redrawn at most every 100 ms of the clock, and always for the last block.
  EXPECT_EQ(display.Block(0, 50), "");
  // The block before drew nothing but was counted: two blocks in 100 ms make 50 ms each, so 2046
  // more take 102.3 s, or 1:42.
  EXPECT_EQ(display.Block(0, 100), "\r  0%  block    2 of 2048  elapsed 0:00  left 1:42\x1b[K");
  // Brings the count to 2047, so that the next call is the last block.
  for (int k = 2; k < 2047; ++k) display.Block(PercentAfter(k), 100 + k);
  EXPECT_EQ(display.Block(100, 2200), "\r100%  block 2048 of 2048  elapsed 0:02  left 0:00\x1b[K");
}

TEST(ProgressDisplay, StoppedDownloadSaysWhere) {
  ProgressDisplay display(false);
  display.Start(0);
  for (int k = 0; k < 1001; ++k) display.Block(PercentAfter(k), k);
  // The block number comes from the 1001 calls, the percentage from the argument.
  EXPECT_EQ(display.Finish(false, 48, 2000), "Download stopped at 48% (block 1001 of 2048).\n");
}

TEST(ProgressDisplay, Durations) {
  // Parts of a second are dropped, so 999 ms is still 0:00; hours appear only from 3600000 ms on.
  const struct {
    uint32_t ms;
    const char* text;
  } table[] = {{0, "0:00"}, {999, "0:00"}, {61000, "1:01"}, {3599000, "59:59"}, {3600000, "1:00:00"},
               {7322000, "2:02:02"}};
  for (const auto& row : table) EXPECT_EQ(ProgressDisplay::Duration(row.ms), row.text) << row.ms;
}

}  // namespace
