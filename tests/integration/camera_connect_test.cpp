// Connecting to the simulated camera through the real serial backend.
#include <gtest/gtest.h>

#include <string>

#include "tests/integration/support_sim_camera.h"

namespace {

class ConnectOnPty : public ::testing::Test {
 protected:
  void SetUp() override { UnmapAllComPorts(); }
};

TEST_F(ConnectOnPty, OrdinaryModeCameraIsReadSwitchedAndSpedUp) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--ident", "PTY ORDINARY CAMERA", "--version", "1.05"}, 4)) << sim.Error();
  ConnectRecords r;
  {
    RealLink real;
    real.link.Connect(4, 3, &r.summary, &r.identity, &r.answeredAtOnce);
    EXPECT_EQ(real.link.GetUserResult(), 0);
    EXPECT_EQ(r.answeredAtOnce, 0);
    EXPECT_EQ(r.summary.firmwareDigits, 0x00010005u);
    EXPECT_EQ(std::string(r.text), "PTY ORDINARY CAMERA");
    EXPECT_TRUE(real.link.PortOpen());
    EXPECT_EQ(real.link.hostSpeedCode, 3);
    EXPECT_EQ(real.link.cameraSpeedCode, 3);
    EXPECT_EQ(real.link.Disconnect(), LinkResult::Ok);
    EXPECT_FALSE(real.link.PortOpen());
  }
  ASSERT_TRUE(sim.Stop()) << sim.Error();
  const SimSummary& s = sim.Summary();
  ASSERT_TRUE(s.valid) << s.text;
  // The camera leaves update mode again with the end command.
  EXPECT_EQ(s.Commands(0x7F), 2) << s.text;
  EXPECT_EQ(s.Commands(0x8D), 1) << s.text;
  EXPECT_EQ(s.Commands(0x41), 1) << s.text;
  EXPECT_EQ(s.Commands(0xAE), 1) << s.text;
  EXPECT_EQ(s.Number("handshakes_acknowledged"), 1) << s.text;
  EXPECT_EQ(s.Number("gap_violations"), 0) << s.text;
  EXPECT_EQ(s.Number("dropped_bytes"), 0) << s.text;
  EXPECT_EQ(s.Number("speed_changes"), 1) << s.text;
}

TEST_F(ConnectOnPty, UpdateModeCameraAnswersTheFirstHandshake) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--start-update-mode"}, 2)) << sim.Error();
  ConnectRecords r;
  {
    RealLink real;
    real.link.Connect(2, 3, &r.summary, &r.identity, &r.answeredAtOnce);
    EXPECT_EQ(real.link.GetUserResult(), 0);
    EXPECT_EQ(r.answeredAtOnce, 1);
    EXPECT_FALSE(r.SummaryWritten());
    EXPECT_FALSE(r.TextWritten());
    EXPECT_EQ(real.link.hostSpeedCode, 3);
    real.link.Disconnect();
  }
  ASSERT_TRUE(sim.Stop()) << sim.Error();
  const SimSummary& s = sim.Summary();
  EXPECT_EQ(s.Commands(0x7F), 0) << s.text;
  EXPECT_EQ(s.Commands(0x41), 1) << s.text;
  EXPECT_EQ(s.Number("handshakes"), 1) << s.text;
}

TEST_F(ConnectOnPty, WrongHandshakeReplyFailsAndClosesThePort) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--start-update-mode", "--bad-handshake"}, 3)) << sim.Error();
  ConnectRecords r;
  {
    RealLink real;
    real.link.Connect(3, 3, &r.summary, &r.identity, &r.answeredAtOnce);
    // Taken for an ordinary camera; an update-mode camera does not answer
    // the status query, so the recovery gives up.
    EXPECT_NE(real.link.GetUserResult(), 0);
    EXPECT_EQ(r.answeredAtOnce, -7);
    EXPECT_FALSE(real.link.PortOpen());
  }
  ASSERT_TRUE(sim.Stop()) << sim.Error();
  EXPECT_EQ(sim.Summary().Number("handshakes_acknowledged"), 0) << sim.Summary().text;
}

}  // namespace
