// SPDX-License-Identifier: GPL-2.0-or-later
// A download that the simulated camera breaks off, through the real backend.
#include <gtest/gtest.h>

#include "tests/integration/support_sim_camera.h"

namespace {

// Runs one download against a simulated camera that goes silent at block 40 and checks the failure
// from both sides. The link must report no response, close its port and end the log with a failure
// entry. The simulator's own summary, read after it stops, must then show that nothing followed.
TEST(DownloadOnPty, CameraThatStopsAnsweringEndsWithAFailureReport) {
  UnmapAllComPorts();
  constexpr int kStopBlock = 40;
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--start-update-mode", "--stop-at-block", std::to_string(kStopBlock)}, 1))
      << sim.Error();
  ReportLog log;
  {
    RealLink real;
    ConnectRecords r;
    ASSERT_EQ(real.link.Connect(1, 3, &r.summary, &r.identity, &r.answeredAtOnce), LinkResult::Ok);
    ASSERT_EQ(real.link.GetUserResult(), 0);
    const std::vector<uint8_t> image = PatternImage();
    EXPECT_EQ(real.link.Download(image.data(), log.Callback()), LinkResult::NoResponse);
    EXPECT_EQ(real.link.GetUserResult(), -1006);
    EXPECT_FALSE(real.link.PortOpen());
  }
  // Integer division drops the fraction: 41 * 100 / 2048 gives 2.
  const int32_t percent = (kStopBlock + 1) * 100 / 2048;
  // One start, 41 progress reports for blocks 0 to 40 and one failure make 43, so the last
  // progress entry sits at size minus two.
  ASSERT_EQ(log.entries.size(), 1u + kStopBlock + 1 + 1);
  EXPECT_EQ(log.entries.front().kind, ReportStart);
  const auto& last = log.entries[log.entries.size() - 2];
  EXPECT_EQ(last.kind, ReportProgress);
  EXPECT_EQ(last.percent, percent);
  EXPECT_EQ(log.entries.back().kind, ReportFailed);
  EXPECT_EQ(log.entries.back().percent, percent);

  ASSERT_TRUE(sim.Stop()) << sim.Error();
  const SimSummary& s = sim.Summary();
  EXPECT_TRUE(s.Flag("stopped")) << s.text;
  EXPECT_EQ(s.Number("blocks_stored"), kStopBlock) << s.text;
  EXPECT_EQ(s.Commands(0x21), 0) << "nothing is sent after a failure: " << s.text;
  EXPECT_EQ(s.Commands(0xAE), 0) << s.text;
  EXPECT_EQ(s.outcome, "incomplete") << s.text;
}

}  // namespace
