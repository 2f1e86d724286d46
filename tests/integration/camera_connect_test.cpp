// SPDX-License-Identifier: GPL-2.0-or-later
// Connecting to the simulated camera through the real serial backend.
#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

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
    EXPECT_EQ(real.link.Connect(4, 3, &r.summary, &r.identity, &r.answeredAtOnce), LinkResult::Ok);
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

// The termios flags of the tty at `path`, as another program sees them.
bool ReadFlags(const std::string& path, termios2& t) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  const bool ok = ::ioctl(fd, TCGETS2, &t) == 0;
  ::close(fd);
  return ok;
}

bool AddFlags(const std::string& path, tcflag_t cflag, tcflag_t iflag) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  termios2 t{};
  bool ok = ::ioctl(fd, TCGETS2, &t) == 0;
  t.c_cflag |= cflag;
  t.c_iflag |= iflag;
  ok = ok && ::ioctl(fd, TCSETS2, &t) == 0;
  ::close(fd);
  return ok;
}

// Speed code 4 runs the camera's own 57600 on the host too, and a port that
// another program left with flow control is found as it was left.
TEST_F(ConnectOnPty, SpeedCodeFourOnAPortLeftWithFlowControl) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--start-update-mode"}, 5)) << sim.Error();
  ASSERT_TRUE(AddFlags(sim.DevicePath(), CRTSCTS, IXOFF));
  ConnectRecords r;
  {
    RealLink real;
    EXPECT_EQ(real.link.Connect(5, 4, &r.summary, &r.identity, &r.answeredAtOnce), LinkResult::Ok);
    EXPECT_EQ(real.link.GetUserResult(), 0);
    EXPECT_EQ(real.link.hostSpeedCode, 4);
    EXPECT_EQ(real.link.Disconnect(), LinkResult::Ok);
  }
  termios2 after{};
  ASSERT_TRUE(ReadFlags(sim.DevicePath(), after));
  EXPECT_TRUE(after.c_cflag & CRTSCTS) << "the settings found are restored at close";
  EXPECT_TRUE(after.c_iflag & IXOFF);
  ASSERT_TRUE(sim.Stop()) << sim.Error();
  const SimSummary& s = sim.Summary();
  // The end command went at the host's rate for code 4 and was understood.
  EXPECT_EQ(s.Commands(0x41), 1) << s.text;
  EXPECT_EQ(s.Commands(0xAE), 1) << s.text;
  EXPECT_TRUE(s.text.find("\"end_completed\":true") != std::string::npos) << s.text;
  EXPECT_EQ(s.Number("dropped_bytes"), 0) << s.text;
  EXPECT_EQ(s.Number("gap_violations"), 0) << s.text;
}

TEST_F(ConnectOnPty, UpdateModeCameraAnswersTheFirstHandshake) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--start-update-mode"}, 2)) << sim.Error();
  ConnectRecords r;
  {
    RealLink real;
    EXPECT_EQ(real.link.Connect(2, 3, &r.summary, &r.identity, &r.answeredAtOnce), LinkResult::Ok);
    EXPECT_EQ(real.link.GetUserResult(), 0);
    EXPECT_EQ(r.answeredAtOnce, 1);
    EXPECT_FALSE(r.SummaryWritten());
    EXPECT_FALSE(r.TextWritten());
    EXPECT_EQ(real.link.hostSpeedCode, 3);
    EXPECT_EQ(real.link.Disconnect(), LinkResult::Ok);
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
    // Published: the outcome is read from GetUserResult().
    static_cast<void>(real.link.Connect(3, 3, &r.summary, &r.identity, &r.answeredAtOnce));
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
