// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "link/protocol.h"
#include "sim/status_block.h"
#include "tests/simproc/line_rate.h"
#include "tests/simproc/model_peer.h"
#include "tests/simproc/sim_process.h"
#include "tests/support/virtual_clock.h"

namespace {

using namespace protocol;

// Runs the simulator as a process of its own, talks to it over its pty as a host would, and checks
// the summary it leaves at exit. A test starts a SimProcess and, where it needs a conversation,
// opens the device through RawPort, writes blocks and reads the replies. The port closes at the
// end of its scope, and exit code and summary are read only after Stop or WaitExit. The last test
// needs no process: it puts the camera model on a FakeLine and runs in virtual time.
constexpr int kPollMs = 5000;  // generous: only a failure ever waits this long

std::vector<uint8_t> Block(uint8_t op) { return {op, 0, 0, 0, 0, 0, 0, kEndOfBlock}; }

// The host's end of the pty, in raw mode at 9600 bit/s.
class RawPort {
 public:
  // O_NOCTTY keeps the pty from becoming the controlling terminal of the test program. A failed
  // open leaves -1 here, which Ok() reports.
  explicit RawPort(const std::string& path) : fd(open(path.c_str(), O_RDWR | O_NOCTTY)) {
    if (fd < 0) return;
    termios t{};
    tcgetattr(fd, &t);
    // Raw mode matters because the bytes are binary: the terminal layer would otherwise echo them,
    // translate line ends and hold input back until a newline.
    cfmakeraw(&t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    tcsetattr(fd, TCSANOW, &t);
  }
  ~RawPort() { Close(); }
  void Close() {
    if (fd >= 0) close(fd);
    // Marks the port closed, so the destructor may follow an explicit Close() without closing a
    // descriptor number that something else has taken since.
    fd = -1;
  }
  bool Ok() const { return fd >= 0; }
  // A failed ASSERT here leaves only this method: the test is marked as failed but carries on with
  // its next line.
  void Write(const std::vector<uint8_t>& bytes) { ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // Up to `count` bytes; fewer if the camera stops sending for kPollMs.
  std::vector<uint8_t> Read(size_t count) {
    std::vector<uint8_t> got;
    // A pty may hand a reply over in pieces, so reading goes on until the count is reached. The
    // time-out starts afresh for each piece.
    while (got.size() < count) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, kPollMs) <= 0) break;
      uint8_t buf[512];
      // Asks for no more than is still missing, so what follows stays in the pty for the next
      // Read: the status test takes two bytes first and then the packet.
      ssize_t n = read(fd, buf, std::min(sizeof buf, count - got.size()));
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
    return got;
  }

  int Fd() const { return fd; }

 private:
  int fd;
};

TEST(SimProcessTest, StatusQueryOverThePtyAndSummaryReadBack) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--ident", "PTY CAMERA"}, 7)) << sim.Error();
  // The second argument of Start is a port number: 7 is expected to publish the device path in
  // this process's own environment as JT605FW_COM7.
  ASSERT_STREQ(std::getenv("JT605FW_COM7"), sim.DevicePath().c_str());
  {
    RawPort port(sim.DevicePath());
    ASSERT_TRUE(port.Ok());
    port.Write(Block(kOpStatus));
    EXPECT_EQ(port.Read(2), (std::vector<uint8_t>{kAccept, kLeadIn}));
    std::vector<uint8_t> packet = port.Read(kPacketSize);
    ASSERT_EQ(packet.size(), size_t(kPacketSize));
    // The checksum byte sits at offset 256 and covers the 256 bytes before it.
    EXPECT_EQ(PacketChecksum(std::span(packet).first(256)), packet[256]);
    EXPECT_EQ(std::string(packet.begin() + 90, packet.begin() + 100), "PTY CAMERA");
    // The closing byte is awaited only after this acknowledgement.
    port.Write({kPacketOk});
    EXPECT_EQ(port.Read(1), std::vector<uint8_t>{kCompleted});
  }
  ASSERT_TRUE(sim.Stop()) << sim.Error();
  EXPECT_EQ(sim.ExitCode(), 0);
  const SimSummary& s = sim.Summary();
  ASSERT_TRUE(s.valid) << s.text;
  EXPECT_EQ(s.Commands(kOpStatus), 1);
  EXPECT_EQ(s.Number("status_packets"), 1);
  EXPECT_EQ(s.Number("dropped_bytes"), 0);
  EXPECT_EQ(s.outcome, "none");
  EXPECT_EQ(s.mode, "ordinary");
}

TEST(SimProcessTest, ExitsAfterTheEndCommandOnceTheHostHasGone) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--start-update-mode", "--exit-after-end"})) << sim.Error();
  {
    RawPort port(sim.DevicePath());
    ASSERT_TRUE(port.Ok());
    port.Write(Block(kOpEnd));
    EXPECT_EQ(port.Read(2), (std::vector<uint8_t>{kAccept, kCompleted}));
  }
  // Stop is not called here: the host's end was closed at the brace above, and the program has to
  // finish by itself within ten seconds.
  ASSERT_TRUE(sim.WaitExit(10000)) << sim.Error();
  EXPECT_EQ(sim.ExitCode(), 0);
  EXPECT_TRUE(sim.Summary().Flag("end_completed"));
}

TEST(SimProcessTest, SurvivesTheHostComingAndGoing) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start()) << sim.Error();
  for (int round = 0; round < 2; ++round) {
    RawPort port(sim.DevicePath());
    ASSERT_TRUE(port.Ok());
    port.Write({kOpSpeed, 0, kSpeedDigits[1][0], kSpeedDigits[1][1], 0, 0, 0, kEndOfBlock});
    EXPECT_EQ(port.Read(1), std::vector<uint8_t>{kAccept}) << "round " << round;
    port.Close();
  }
  ASSERT_TRUE(sim.Stop()) << sim.Error();
  // Both rounds talk to the same process, so its count runs on over the reopened port.
  EXPECT_EQ(sim.Summary().Commands(kOpSpeed), 2);
}

// The program reads the host's rate from the pty. (Which
// bytes it drops at a wrong rate is the model's business, tested there: on
// a pty the rate is read when the bytes are, so a test that changes it right
// after a write would race.)
TEST(SimProcessTest, FollowsTheHostsLineSpeed) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start()) << sim.Error();
  {
    RawPort port(sim.DevicePath());
    ASSERT_TRUE(port.Ok());
    port.Write({kOpSpeed, 0, kSpeedDigits[4][0], kSpeedDigits[4][1], 0, 0, 0, kEndOfBlock});
    EXPECT_EQ(port.Read(1), std::vector<uint8_t>{kAccept});
    // The order matters: the accept byte is read while the host is still at the old rate, and only
    // then does the host change over, so the next command is the first thing sent at 57600.
    ASSERT_TRUE(SetLineBaud(port.Fd(), 57600));
    port.Write(Block(kOpUpdateMode));
    EXPECT_EQ(port.Read(2), (std::vector<uint8_t>{kAccept, kCompleted}));
  }
  ASSERT_TRUE(sim.Stop()) << sim.Error();
  EXPECT_EQ(sim.Summary().Number("dropped_bytes"), 0);
  EXPECT_EQ(sim.Summary().Number("camera_baud"), 57600);
  EXPECT_EQ(sim.Summary().mode, "update");
}

TEST(SimProcessTest, LinksTheDeviceAndEndsWhenIdle) {
  std::string link = testing::TempDir() + "/jt605sim-link";
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--link", link, "--idle-exit", "0.2"})) << sim.Error();
  char target[256] = {};
  // readlink writes no terminator; the zeroed buffer and the byte held back supply it.
  ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(sim.DevicePath(), target);
  ASSERT_TRUE(sim.WaitExit(10000)) << sim.Error();
  EXPECT_EQ(sim.ExitCode(), 0);
  EXPECT_TRUE(sim.Summary().valid);
  EXPECT_NE(access(link.c_str(), F_OK), 0) << "the link outlived the program";

  // A file that is not a link is never replaced.
  { std::ofstream(link) << "keep"; }
  // The temporary stream above is closed at the end of its statement, so "keep" is on disk before
  // this program starts.
  SimProcess refused;
  EXPECT_FALSE(refused.Start({"--link", link}));
  EXPECT_EQ(refused.ExitCode(), 1);
  std::string kept;
  std::ifstream(link) >> kept;
  EXPECT_EQ(kept, "keep");
  // A plain file left here would make the first Start of a later run fail.
  unlink(link.c_str());
}

// The model as a FakeLine peer answers through a host-side device.
TEST(ModelPeerTest, AnswersAStatusQueryOnTheFakeLine) {
  VirtualClock clock;
  FakeLine line(clock);
  ModelPeer camera(1);
  line.AttachPeer(1, &camera);
  SystemError error;
  auto device = line.Open("COM1", error);
  ASSERT_NE(device, nullptr);
  Timeouts t;
  // The first byte may take up to 3000 ms, each later one 30 ms after the one before. The full
  // reply therefore arrives in one Read only if the model leaves no longer gap inside it.
  t.readInterval = 30;
  t.readTotalConstant = 3000;
  ASSERT_TRUE(device->SetTimeouts(t));
  clock.AdvanceUs(200'000);
  auto block = Block(kOpStatus);
  size_t written = 0, got = 0;
  ASSERT_TRUE(device->Write(block.data(), block.size(), written));
  uint8_t reply[2 + kPacketSize];
  ASSERT_TRUE(device->Read(reply, sizeof reply, got));
  ASSERT_EQ(got, sizeof reply);
  EXPECT_EQ(reply[0], kAccept);
  EXPECT_EQ(reply[1], kLeadIn);
  uint8_t ack = kPacketOk;
  ASSERT_TRUE(device->Write(&ack, 1, written));
  uint8_t done = 0xFF;
  ASSERT_TRUE(device->Read(&done, 1, got));
  EXPECT_EQ(done, kCompleted);
  EXPECT_EQ(camera.Record().statusPacketsSent, 1);
  EXPECT_EQ(camera.Record().gapViolations, 0);
}

}  // namespace
