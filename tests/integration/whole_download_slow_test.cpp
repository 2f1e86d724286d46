// SPDX-License-Identifier: GPL-2.0-or-later
// The whole image through the real backend; the simulated camera confirms it.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "tests/integration/support_sim_camera.h"

namespace {

// Sends a complete patterned image to a camera that starts in ordinary mode, then compares the
// file the simulator wrote with the bytes sent. The link's result and the report log are checked
// first, the simulator's summary and file only after it has stopped. The run takes more than three
// minutes because the camera's command gap is kept in real time.
TEST(WholeDownloadOnPty, CameraReceivesTheImageByteForByte) {
  UnmapAllComPorts();
  // Declared before the simulator, so the file is removed only after the simulator object is gone.
  TempPath received("image.bin");
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--image-out", received.path}, 1)) << sim.Error();  // ordinary mode
  const std::vector<uint8_t> image = PatternImage();
  ReportLog log;
  const auto start = std::chrono::steady_clock::now();
  {
    RealLink real;
    ConnectRecords r;
    ASSERT_EQ(real.link.Connect(1, 3, &r.summary, &r.identity, &r.answeredAtOnce), LinkResult::Ok);
    ASSERT_EQ(real.link.GetUserResult(), 0);
    EXPECT_EQ(r.answeredAtOnce, 0);
    EXPECT_EQ(real.link.Download(image.data(), log.Callback()), LinkResult::Ok);
    EXPECT_EQ(real.link.GetUserResult(), 0);
    EXPECT_FALSE(real.link.PortOpen());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "connect and whole download: " << seconds << " s wall\n";
  ::testing::Test::RecordProperty("wall_seconds", std::to_string(seconds));
  // 2048 blocks at 0.1 s each give a floor of 204.8 s; a quicker run would mean that gaps were cut
  // short.
  EXPECT_GE(seconds, 2048 * 0.1) << "the camera needs its 100 ms between commands";

  // One start, 2048 progress reports and one final report.
  ASSERT_EQ(log.entries.size(), 2050u);
  EXPECT_EQ(log.entries.back().kind, ReportDone);

  ASSERT_TRUE(sim.Stop()) << sim.Error();
  const SimSummary& s = sim.Summary();
  ASSERT_TRUE(s.valid) << s.text;
  EXPECT_EQ(s.outcome, "installed") << s.text;
  EXPECT_TRUE(s.Flag("check_matched")) << s.text;
  EXPECT_EQ(s.Number("check_value"), WordXor(image)) << s.text;
  EXPECT_TRUE(s.Flag("blocks_in_order")) << s.text;
  EXPECT_EQ(s.Number("repeated_blocks"), 0) << s.text;
  EXPECT_EQ(s.Number("gap_violations"), 0) << s.text;
  EXPECT_TRUE(s.Flag("end_completed")) << s.text;
  EXPECT_TRUE(ReadWholeFile(received.path) == image) << "image differs";
}

}  // namespace
