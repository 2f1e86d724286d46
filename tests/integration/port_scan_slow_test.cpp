// SPDX-License-Identifier: GPL-2.0-or-later
// The AUTO port scan through the real backend: a silent line, then the camera.
#include <gtest/gtest.h>

#include "tests/integration/support_sim_camera.h"

namespace {

TEST(PortScanOnPty, SilentFirstPortIsTriedTwiceAndClosed) {
  UnmapAllComPorts();
  SimProcess silent;
  ASSERT_TRUE(silent.Start({"--silent"}, 1)) << silent.Error();
  SimProcess camera;
  ASSERT_TRUE(camera.Start({"--start-update-mode"}, 2)) << camera.Error();
  ConnectRecords r;
  {
    RealLink real;
    EXPECT_EQ(real.link.Connect(0, 3, &r.summary, &r.identity, &r.answeredAtOnce), LinkResult::Ok);
    EXPECT_EQ(real.link.GetUserResult(), 0);
    EXPECT_EQ(r.answeredAtOnce, 1);
    EXPECT_FALSE(r.SummaryWritten());
    EXPECT_FALSE(r.TextWritten());
    EXPECT_TRUE(real.link.PortOpen());
    EXPECT_EQ(real.link.hostSpeedCode, 3);
    EXPECT_EQ(real.link.Disconnect(), LinkResult::Ok);
  }
  ASSERT_TRUE(silent.Stop()) << silent.Error();
  ASSERT_TRUE(camera.Stop()) << camera.Error();
  // Two tries on COM1, each a speed command sent three times.
  EXPECT_EQ(silent.Summary().Commands(0x41), 6) << silent.Summary().text;
  EXPECT_EQ(camera.Summary().Number("handshakes"), 1) << camera.Summary().text;
  EXPECT_EQ(camera.Summary().Commands(0x41), 1) << camera.Summary().text;
}

}  // namespace
