// SPDX-License-Identifier: GPL-2.0-or-later
// Speed changes, status recovery, handshake and connection on the fake line.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "camera/camera_link.h"
#include "tests/camera/support_camera_peer.h"
#include "tests/support/fake_line.h"
#include "tests/support/virtual_clock.h"

namespace {

using Kind = FakeLine::Event::Kind;

// Drives a real CameraLink over a fake serial line and checks what it says, when, and in which
// state it ends. A test puts simulated cameras on ports (or leaves a port silent), calls the link,
// and then compares three views: the link's own fields, the line's log of events, and the camera
// model's state. The log keeps growing for the whole test, so tests that act twice on one port
// remember its length first. Speed codes, command blocks and the order of exchanges are spelled
// out as literal expectations, so a change in the link's traffic shows up here.
class CameraConnection : public ::testing::Test {
 protected:
  // Puts a camera on `port` and keeps it alive in the map. The returned reference holds until that
  // entry is replaced or the map is cleared. The new peer is constructed before the assignment
  // destroys one already held for the port, so tests that reuse a port clear the map first.
  CameraPeer& Camera(int port, CameraOptions options = {}) {
    cameras[port] = std::make_unique<CameraPeer>(line, port, std::move(options));
    return *cameras[port];
  }
  // Bauds the host set on `port`, in order (the open's 9600 included).
  std::vector<uint32_t> HostBauds(int port) const {
    std::vector<uint32_t> bauds;
    // Settings events are taken as they come, repeats included: applying 9600 twice gives two
    // entries. Comparing two such lists therefore shows whether the host touched its speed at all,
    // not just whether it ended elsewhere.
    for (const auto& e : line.Log())
      if (e.kind == Kind::Settings && e.port == port) bauds.push_back(e.baud);
    return bauds;
  }
  int Count(Kind kind, int port = 1) const {
    int n = 0;
    // Each comparison adds 0 or 1, so events of other kinds or on other ports leave the count as
    // it is.
    for (const auto& e : line.Log()) n += e.kind == kind && e.port == port;
    return n;
  }

  // The order of these members matters: the line refers to the clock, and the cameras and the link
  // refer to the line. They are built from top to bottom and destroyed in reverse, so what is
  // referred to outlives its users.
  VirtualClock clock;
  FakeLine line{clock};
  std::map<int, std::unique_ptr<CameraPeer>> cameras;
  CameraLink link{line};
};

// The speed command as the host should send it: opcode 0x41, the speed in bytes 2 and 3, and the
// closing 0x1A. The two speed bytes hold the first four decimal digits of the speed, so 38400 is
// 0x38 0x40 and 115200 is 0x11 0x52.
const std::vector<uint8_t> SpeedBlock(uint8_t high, uint8_t low) {
  return {0x41, 0x00, high, low, 0x00, 0x00, 0x00, 0x1A};
}

// Before a port is opened the link assumes a camera at code 1 (9600) and aims for code 5 (115200).
// Tests that want another final speed from a status query have to set targetSpeedCode themselves.
TEST_F(CameraConnection, NewLinkStartsClosedWithItsSpeedCodes) {
  EXPECT_EQ(link.linkResult, LinkResult::Ok);
  EXPECT_EQ(link.GetUserResult(), 0);
  EXPECT_EQ(link.packetSize, 0);
  EXPECT_EQ(link.targetSpeedCode, 5);
  EXPECT_EQ(link.cameraSpeedCode, 1);
  EXPECT_EQ(link.lastExchangeTime, clock.NowMs());
  EXPECT_FALSE(link.PortOpen());
  EXPECT_FALSE(link.leadInExpected);
}

TEST_F(CameraConnection, SpeedCodeOutsideTheTableSendsNothing) {
  Camera(1);
  ASSERT_EQ(link.OpenPort(1), LinkResult::Ok);
  // Valid codes run from 1 to 5; 0 and 6 are the nearest values outside, and -1 covers a negative
  // index.
  for (int code : {0, 6, -1}) {
    link.linkResult = LinkResult::NoResponse;  // replaced whatever it held
    link.RequestCameraSpeed(code);
    EXPECT_EQ(link.linkResult, LinkResult::BadArgument) << "code " << code;
  }
  // The port is open here, so a command that slipped out would be in the log; the silence comes
  // from the check of the code.
  EXPECT_TRUE(HostWrites(line, 1).empty());
}

// One row of the speed table: the code given to the link, the two speed bytes expected in its
// command, and the speeds at which host and camera must end. The ends have separate fields because
// they are read from different places, the line and the camera model.
struct SpeedCase {
  int code;
  uint8_t high, low;
  uint32_t hostBaud, cameraBaud;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << "code " << c.code << " at " << c.hostBaud << " baud"; }

class ChangeSpeedTo : public CameraConnection, public ::testing::WithParamInterface<SpeedCase> {};

// Runs one speed change from the open's 9600. It first checks where both ends finished and that a
// single command was sent, then walks the log to check the order: acceptance, then the host's
// switch, with no other traffic in between.
TEST_P(ChangeSpeedTo, SwitchesTheHostRightAfterTheAcceptance) {
  const SpeedCase& c = GetParam();
  CameraPeer& camera = Camera(1);
  ASSERT_EQ(link.OpenPort(1), LinkResult::Ok);
  link.ChangeSpeed(c.code);
  EXPECT_EQ(link.linkResult, LinkResult::Ok);
  EXPECT_EQ(link.cameraSpeedCode, c.code);
  EXPECT_EQ(link.hostSpeedCode, c.code);
  EXPECT_EQ(line.HostBaud(1), c.hostBaud);
  EXPECT_EQ(camera.model.CameraBaud(), c.cameraBaud);

  const auto blocks = CommandBlocks(line, 1);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(Hex(blocks[0]), Hex(SpeedBlock(c.high, c.low)));

  // The acceptance is read, and the very next thing on the line is the new
  // host speed; no completion byte is awaited.
  const auto& log = line.Log();
  // The log's length stands for "not found", since no index can reach it; the assertion after the
  // loop relies on that.
  size_t accept = log.size();
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i].kind == Kind::PeerBytes && log[i].bytes == std::vector<uint8_t>{0xD1}) accept = i;
  ASSERT_LT(accept, log.size()) << "no acceptance read";
  std::optional<FakeLine::Event> next;
  // Events of other kinds may lie between the two and are passed over. Bytes from either side
  // count as traffic, so a byte sent or read before the switch would become `next` and fail the
  // kind check.
  for (size_t i = accept + 1; i < log.size() && !next; ++i)
    if (log[i].kind == Kind::Settings || log[i].kind == Kind::HostBytes ||
        log[i].kind == Kind::PeerBytes)
      next = log[i];
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->kind, Kind::Settings);
  EXPECT_EQ(next->baud, c.hostBaud);
  // Log times are in microseconds, so the host has less than 2 ms to follow the camera to its new
  // speed.
  EXPECT_LT(next->atUs - log[accept].atUs, 2000u) << "host switched late";
  // The link stamps the exchange in whole milliseconds, rounded down: a switch at 1234567 us must
  // leave 1234.
  EXPECT_EQ(link.lastExchangeTime, static_cast<uint32_t>(next->atUs / 1000));
}

// Code 3, for example, must send 41 00 38 40 00 00 00 1A and leave both ends at 38400. Code 1 asks
// for the speed already in use, and still goes through the full command and a new host setting.
INSTANTIATE_TEST_SUITE_P(Table, ChangeSpeedTo,
                         ::testing::Values(SpeedCase{1, 0x96, 0x00, 9600, 9600},
                                           SpeedCase{2, 0x19, 0x20, 19200, 19200},
                                           SpeedCase{3, 0x38, 0x40, 38400, 38400},
                                           SpeedCase{4, 0x57, 0x60, 57600, 57600},
                                           SpeedCase{5, 0x11, 0x52, 115200, 115200}));

// A refusal is an answer, so it ends the command after one transmission, unlike silence, which is
// met with three. The host may move only after an acceptance, hence the single 9600 from the open
// in the list of speeds.
TEST_F(CameraConnection, RefusedSpeedLeavesTheHostAlone) {
  CameraOptions options;
  options.faults.refuse = {0x41};
  Camera(1, options);
  ASSERT_EQ(link.OpenPort(1), LinkResult::Ok);
  link.ChangeSpeed(3);
  EXPECT_EQ(link.linkResult, LinkResult::CameraUnavailable);
  EXPECT_EQ(CountOpcode(line, 1, 0x41), 1) << "a refusal is not sent again";
  EXPECT_EQ(HostBauds(1), (std::vector<uint32_t>{9600}));
  EXPECT_EQ(link.cameraSpeedCode, 1);
}

TEST_F(CameraConnection, HostThatCannotGoUpAsksTheCameraBackFirst) {
  Camera(1);
  ASSERT_EQ(link.OpenPort(1), LinkResult::Ok);
  // Armed after the open, so the open's own 9600 goes through and the failure hits the host's
  // switch to 38400, when the camera has already moved.
  line.FailCall(1, FakeLine::Call::SetSettings, 1);
  link.ChangeSpeed(3);
  EXPECT_EQ(link.linkResult, LinkResult::PortError) << "the host's failure is the result";
  EXPECT_EQ(link.cameraSpeedCode, 1);
  EXPECT_EQ(link.hostSpeedCode, 1);
  // The camera, now at 38400, cannot hear the host's 9600: the command back
  // goes out three times.
  const auto blocks = CommandBlocks(line, 1);
  // One accepted command for 38400 plus three unanswered tries of the command for 9600.
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(Hex(blocks[0]), Hex(SpeedBlock(0x38, 0x40)));
  for (size_t i = 1; i < blocks.size(); ++i) EXPECT_EQ(Hex(blocks[i]), Hex(SpeedBlock(0x96, 0x00)));
  // The command back to 9600 went out before the host applied 9600 again.
  const auto& log = line.Log();
  // Despite its name, `second` ends at the last of the three identical commands back, because each
  // match overwrites it. The comparison below thus requires all three tries to come before the
  // host's final setting.
  size_t second = 0, lastSettings = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].kind == Kind::HostBytes && log[i].bytes == blocks[1]) second = i;
    if (log[i].kind == Kind::Settings) lastSettings = i;
  }
  EXPECT_LT(second, lastSettings);
  EXPECT_EQ(log[lastSettings].baud, 9600u);
}

// The mirror image of the failed switch upwards, with the opposite order of repair: going down,
// the host first makes sure of its own 38400 and then calls the camera back to it. The two tests
// together pin down that the order depends on the direction.
TEST_F(CameraConnection, HostThatCannotGoDownReappliesItsSpeedFirst) {
  Camera(1);
  ASSERT_EQ(link.OpenPort(1), LinkResult::Ok);
  link.ChangeSpeed(3);
  ASSERT_EQ(link.linkResult, LinkResult::Ok);
  // Marks where the successful change to 38400 ends, so its command and host setting stay out of
  // the order checked below.
  const size_t before = line.Log().size();
  line.FailCall(1, FakeLine::Call::SetSettings, 1);
  link.ChangeSpeed(1);
  EXPECT_EQ(link.linkResult, LinkResult::PortError);
  EXPECT_EQ(link.cameraSpeedCode, 3);
  EXPECT_EQ(link.hostSpeedCode, 3);
  // After the refused switch: the host's 38400 applied again, then the
  // command for 38400.
  std::vector<std::string> order;
  const auto& log = line.Log();
  for (size_t i = before; i < log.size(); ++i) {
    if (log[i].kind == Kind::Settings) order.push_back("host " + std::to_string(log[i].baud));
    // Hex text takes three characters a byte, so position 6 is the start of byte 2 and five
    // characters cover bytes 2 and 3: "41 00 96 00 ..." gives "96 00". The size of 8 keeps out
    // single-byte writes.
    if (log[i].kind == Kind::HostBytes && log[i].bytes.size() == 8)
      order.push_back("camera " + Hex(log[i].bytes).substr(6, 5));
  }
  // More entries may follow, as a command that goes unheard is repeated; the first three settle
  // the order.
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], "camera 96 00");
  EXPECT_EQ(order[1], "host 38400");
  EXPECT_EQ(order[2], "camera 38 40");
}

TEST_F(CameraConnection, HandshakeReplyMustMatchToTheLastByte) {
  for (const bool bad : {false, true}) {
    SCOPED_TRACE(bad ? "last byte differs" : "exact reply");
    CameraOptions options = UpdateModeCamera();
    options.faults.badHandshake = bad;
    CameraPeer& camera = Camera(1, options);
    ASSERT_EQ(link.OpenPort(1), LinkResult::Ok);
    // The log still holds the first round's writes when the second round starts, so these are
    // counted here and cut off below.
    const size_t before = HostWrites(line, 1).size();
    link.Handshake();
    EXPECT_EQ(link.linkResult, bad ? LinkResult::Rejected : LinkResult::Ok);
    auto writes = HostWrites(line, 1);
    writes.erase(writes.begin(), writes.begin() + static_cast<long>(before));
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(std::string(writes[0].begin(), writes[0].end()), "JT605FW-HELO");
    int accepts = 0;
    // The host acknowledges a handshake with a lone 0xD1. It must be missing when the reply is
    // wrong, otherwise the camera would take the handshake as completed while the link reports
    // Rejected.
    for (auto& w : writes) accepts += w == std::vector<uint8_t>{0xD1};
    EXPECT_EQ(accepts, bad ? 0 : 1);
    EXPECT_EQ(camera.model.Record().handshakesAcknowledged, bad ? 0 : 1);
    // The fault is fixed when a camera is constructed, so each round needs a fresh one. The port
    // is closed and the peer detached before the map destroys it.
    EXPECT_EQ(link.ClosePort(), LinkResult::Ok);
    line.AttachPeer(1, nullptr);
    cameras.clear();
  }
}

// Separates silence from a wrong answer: the port opens, nothing replies, and the result is
// NoResponse and not Rejected.
TEST_F(CameraConnection, HandshakeOnASilentLineIsNoResponse) {
  line.SetPresent(1, true);
  ASSERT_EQ(link.OpenPort(1), LinkResult::Ok);
  link.Handshake();
  EXPECT_EQ(link.linkResult, LinkResult::NoResponse);
}

// One case of a status query on a working line: the camera's state code, the speed aimed for, and
// the opcodes and speed that must result.
struct FirstQueryCase {
  const char* name;
  uint8_t stateCode;   // 3 or 4: both are a camera ready to talk
  int targetSpeedCode;  // 1: the speed the camera is at
  std::vector<uint8_t> exchanges;
  uint32_t baud;
};

void PrintTo(const FirstQueryCase& c, std::ostream* os) { *os << c.name; }

class FirstQuery : public CameraConnection, public ::testing::WithParamInterface<FirstQueryCase> {};

// With target 1 the camera is already at its speed and one query is enough. With target 3 the line
// carries 0x7F at 9600, 0x41 to move to 38400, then 0x7F again, which shows that the two ends hear
// each other at the new speed.
TEST_P(FirstQuery, EndsAtTheTargetSpeed) {
  const FirstQueryCase& c = GetParam();
  CameraOptions options;
  options.status.stateCode = c.stateCode;
  CameraPeer& camera = Camera(1, options);
  ASSERT_EQ(link.OpenPort(1), LinkResult::Ok);
  link.targetSpeedCode = c.targetSpeedCode;
  link.QueryStatusRecovering();
  EXPECT_EQ(link.linkResult, LinkResult::Ok);
  EXPECT_EQ(Exchanges(line, 1), c.exchanges);
  EXPECT_EQ(camera.model.CameraBaud(), c.baud);
  EXPECT_EQ(line.HostBaud(1), c.baud);
  EXPECT_EQ(link.cameraSpeedCode, c.targetSpeedCode);
  // The number of tries must be back at three when the query ends; a lower value left behind would
  // weaken the commands that follow.
  EXPECT_EQ(link.attemptsPerCommand, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirstQuery,
    ::testing::Values(FirstQueryCase{"AtTheTargetSpeedIsAllItTakes", 4, 1, {0x7F}, 9600},
                      FirstQueryCase{"MovesTheLineToTheTargetSpeed", 3, 3, {0x7F, 0x41, 0x7F}, 38400}),
    [](const auto& info) { return std::string(info.param.name); });


TEST_F(CameraConnection, StateCodeOtherThanThreeOrFourIsUnavailable) {
  for (uint8_t state : {0, 2, 5, 0xFF}) {
    CameraOptions options;
    options.status.stateCode = state;
    Camera(1, options);
    ASSERT_EQ(link.OpenPort(1), LinkResult::Ok);
    // With the target equal to the current speed, no speed command is due, so a second block in
    // the count could only come from a recovery.
    link.targetSpeedCode = link.cameraSpeedCode;
    const size_t before = CommandBlocks(line, 1).size();
    link.QueryStatusRecovering();
    EXPECT_EQ(link.linkResult, LinkResult::CameraUnavailable) << "state " << int{state};
    // A complete status block proves that the line works, whatever state it reports. Repeating the
    // query or sending a break could not help, so exactly one block is expected.
    EXPECT_EQ(CommandBlocks(line, 1).size(), before + 1) << "no recovery after a valid block";
    EXPECT_EQ(link.ClosePort(), LinkResult::Ok);
    cameras.clear();
  }
}

// A silent line at 38400, with and without the link flag of a block received
// before.
struct SilentRecoveryCase {
  const char* name;
  bool linkFlag;
  int breaks;
  int finalSpeedCode;
  uint32_t finalBaud;
  // Three silent queries of 3 s, 1.5 s before the passes, the break's 350 ms
  // and 2 s recovery and the small pauses around it; 0: not checked.
  uint32_t atLeastMs;
};

void PrintTo(const SilentRecoveryCase& c, std::ostream* os) { *os << c.name; }

class SilentRecovery : public CameraConnection, public ::testing::WithParamInterface<SilentRecoveryCase> {};

// Both rows start the same way, with the host and the link's idea of the camera at 38400 and no
// camera there. The link flag decides the rest: set, the speed and the line are left alone; clear,
// one break is sent and both codes fall back to 1.
TEST_P(SilentRecovery, IsUnavailableAfterThreeQueries) {
  const SilentRecoveryCase& c = GetParam();
  line.SetPresent(1, true);  // nothing answers
  ASSERT_EQ(link.OpenPort(1), LinkResult::Ok);
  ASSERT_EQ(link.SetHostSpeed(3), LinkResult::Ok);
  link.cameraSpeedCode = 3;
  // Set by hand in the link's stored status block, since nothing on this line will ever deliver
  // one.
  if (c.linkFlag) link.statusBlock[status_byte::kLinkFlag] = 1;
  const auto baudsBefore = HostBauds(1);
  const uint32_t start = clock.NowMs();
  link.QueryStatusRecovering();
  EXPECT_EQ(link.linkResult, LinkResult::CameraUnavailable);
  EXPECT_EQ(Count(Kind::BreakOn), c.breaks);
  EXPECT_EQ(Count(Kind::BreakOff), c.breaks);
  if (c.linkFlag) {
    EXPECT_EQ(HostBauds(1), baudsBefore) << "host speed untouched";
  }
  EXPECT_EQ(link.hostSpeedCode, c.finalSpeedCode);
  EXPECT_EQ(line.HostBaud(1), c.finalBaud);
  EXPECT_EQ(link.cameraSpeedCode, c.finalSpeedCode);
  // The first query and one per pass, each block sent once.
  EXPECT_EQ(Exchanges(line, 1), (std::vector<uint8_t>{0x7F, 0x7F, 0x7F}));
  // The lower bound shows that none of the waits was cut short, the upper bound that no further
  // query or break was added.
  if (c.atLeastMs) {
    const uint32_t took = clock.NowMs() - start;
    EXPECT_GE(took, c.atLeastMs);
    EXPECT_LT(took, 16000u);
  }
}

// The waits of the second row add up to 13250 ms: 9000 for the queries, 1500 before the passes,
// 2350 for the break and its recovery, and 400 of small pauses. The limit of 16000 ms leaves 2750
// ms, less than one more silent query.
INSTANTIATE_TEST_SUITE_P(
    Table, SilentRecovery,
    ::testing::Values(SilentRecoveryCase{"LeavesTheLineAloneWhileTheLinkFlagIsSet", true, 0, 3, 38400, 0},
                      SilentRecoveryCase{"BreaksOnceAndGivesUpAt9600", false, 1, 1, 9600,
                                         3 * 3000u + 1500 + 100 + 350 + 2000 + 100 + 200}),
    [](const auto& info) { return std::string(info.param.name); });

// The camera listens at 38400 while the host and the link's record say 9600, so plain queries go
// unheard until a break. The target is 19200, different from both earlier speeds, so ending there
// proves that a new speed command was sent and heard after the break.
TEST_F(CameraConnection, BreakBringsBackACameraAtAnotherSpeed) {
  CameraPeer& camera = Camera(1);
  ASSERT_EQ(link.OpenPort(1), LinkResult::Ok);
  link.ChangeSpeed(3);
  ASSERT_EQ(link.linkResult, LinkResult::Ok);
  ASSERT_EQ(link.SetHostSpeed(1), LinkResult::Ok);  // the host lost track of the camera
  link.cameraSpeedCode = 1;
  link.targetSpeedCode = 2;
  link.QueryStatusRecovering();
  EXPECT_EQ(link.linkResult, LinkResult::Ok);
  EXPECT_EQ(Count(Kind::BreakOn), 1);
  EXPECT_EQ(camera.model.CameraBaud(), 19200u);
  EXPECT_EQ(line.HostBaud(1), 19200u);
  EXPECT_EQ(link.cameraSpeedCode, 2);
  EXPECT_EQ(link.attemptsPerCommand, 3);
}

// --- Connect ----------------------------------------------------------------

struct Sentinel {
  // Output arguments for Connect, filled with marks that a real answer would replace, so a test
  // can tell "not written" from "written". It must not be copied: identity.text points into the
  // object's own buffer, and a copy would still point into the first one.
  StatusSummary summary;
  char text[kIdentTextSize];
  CameraIdentity identity;
  // Connect writes 0 or 1 here, so 77 can only mean that it wrote nothing.
  int32_t answered = 77;
  Sentinel() {
    summary.firmwareDigits = 0xDEADBEEF;
    std::memset(text, '?', sizeof text);
    // Ends the filler, so the buffer is a proper string even if Connect leaves it alone.
    text[kIdentTextSize - 1] = '\0';
    identity.text = text;
  }
  bool SummaryUntouched() const { return summary.firmwareDigits == 0xDEADBEEF; }
  bool TextUntouched() const { return text[0] == '?'; }
};

// The full path for a camera in ordinary mode: a handshake without an answer, status queries, 0x8D
// to enter update mode, a second handshake that succeeds, then the final speed. `answered` is 0
// because the first handshake got no reply.
TEST_F(CameraConnection, OrdinaryCameraIsIdentifiedAndSwitched) {
  CameraOptions options;
  options.status.ident = "NORVO JT605 ZOOM TEST UNIT";
  options.status.versionHigh = 0x01;
  options.status.versionLow = 0x05;
  CameraPeer& camera = Camera(4, options);
  Sentinel s;
  EXPECT_EQ(link.Connect(4, 3, &s.summary, &s.identity, &s.answered), LinkResult::Ok);
  EXPECT_EQ(link.GetUserResult(), 0);
  EXPECT_EQ(link.linkResult, LinkResult::Ok);
  EXPECT_EQ(s.answered, 0);
  // The version bytes 0x01 and 0x05 come back with one decimal digit to a byte: 0, 1, 0, 5.
  EXPECT_EQ(s.summary.firmwareDigits, 0x00010005u);
  EXPECT_EQ(std::string(s.text), "NORVO JT605 ZOOM TEST UNIT");
  EXPECT_EQ(Exchanges(line, 4), (std::vector<uint8_t>{'H', 0x7F, 0x7F, 0x8D, 'H', 0x41}));
  EXPECT_TRUE(camera.model.InUpdateMode());
  EXPECT_EQ(camera.model.CameraBaud(), 38400u);
  EXPECT_EQ(line.HostBaud(4), 38400u);
  EXPECT_EQ(link.cameraSpeedCode, 3);
  EXPECT_TRUE(link.PortOpen());
  EXPECT_EQ(camera.model.Record().gapViolations, 0);
}

// Port 0 asks for a scan. COM1 gets both of its tries within a single open and is closed before
// COM2 is tried. A camera already in update mode answers the first handshake, so no status is read
// and the summary and text keep their marks.
TEST_F(CameraConnection, ScanSkipsASilentPortAndFindsAnUpdateModeCamera) {
  line.SetPresent(1, true);  // nothing attached
  CameraPeer& camera = Camera(2, UpdateModeCamera());
  Sentinel s;
  EXPECT_EQ(link.Connect(0, 3, &s.summary, &s.identity, &s.answered), LinkResult::Ok);
  EXPECT_EQ(link.GetUserResult(), 0);
  EXPECT_EQ(s.answered, 1);
  EXPECT_TRUE(s.SummaryUntouched());
  EXPECT_TRUE(s.TextUntouched());
  EXPECT_EQ(line.OpenCount(1), 1);
  EXPECT_FALSE(line.IsOpen(1));
  // Two tries on COM1: a handshake and a speed command sent three times.
  EXPECT_EQ(Exchanges(line, 1),
            (std::vector<uint8_t>{'H', 0x41, 0x41, 0x41, 'H', 0x41, 0x41, 0x41}));
  EXPECT_EQ(Exchanges(line, 2), (std::vector<uint8_t>{'H', 0x41}));
  EXPECT_TRUE(line.IsOpen(2));
  EXPECT_EQ(camera.model.CameraBaud(), 38400u);
  EXPECT_EQ(line.HostBaud(2), 38400u);
}

// With COM1 to COM4 absent the scan reaches COM5, where the handshake fails but the speed command
// is accepted. That acceptance is enough to choose the port; the remaining six exchanges are the
// ordinary connection, begun afresh.
TEST_F(CameraConnection, ScanEndsWhereASpeedCommandIsAccepted) {
  for (int p = 1; p <= 4; ++p) line.SetPresent(p, false);
  Camera(5);  // ordinary mode
  Sentinel s;
  EXPECT_EQ(link.Connect(0, 3, &s.summary, &s.identity, &s.answered), LinkResult::Ok);
  EXPECT_EQ(link.GetUserResult(), 0);
  EXPECT_EQ(s.answered, 0);
  EXPECT_FALSE(s.SummaryUntouched());
  EXPECT_EQ(Exchanges(line, 5), (std::vector<uint8_t>{'H', 0x41, 'H', 0x7F, 0x7F, 0x8D, 'H', 0x41}));
  for (int p = 6; p <= 9; ++p) EXPECT_EQ(line.OpenCount(p), 0) << "COM" << p;
}

// A named port probed as the scan probes each port: the same two tries on
// that port alone, never a break, and no other port opened even where a
// camera waits on it.
struct SearchedPortCase {
  const char* name;
  std::optional<CameraOptions> camera;  // on COM4; none: a silent line
  std::vector<uint8_t> exchanges;
  int16_t userResult;
  int32_t answered;
};

void PrintTo(const SearchedPortCase& c, std::ostream* os) { *os << c.name; }

class SearchedNamedPort : public CameraConnection, public ::testing::WithParamInterface<SearchedPortCase> {};

// The camera on COM2 is a decoy: a search that strayed from the named port would find it and
// report success. The port may stay open only when the connection succeeded.
TEST_P(SearchedNamedPort, GetsTheScansTwoTriesAndNothingElse) {
  const SearchedPortCase& c = GetParam();
  Camera(2);  // another camera, on a port not asked for
  line.SetPresent(4, true);
  if (c.camera) Camera(4, *c.camera);
  link.searchNamedPort = true;
  Sentinel s;
  static_cast<void>(link.Connect(4, 3, &s.summary, &s.identity, &s.answered));
  EXPECT_EQ(link.GetUserResult(), c.userResult);
  EXPECT_EQ(s.answered, c.answered);
  EXPECT_EQ(Exchanges(line, 4), c.exchanges);
  EXPECT_EQ(Count(Kind::BreakOn, 4), 0);
  EXPECT_EQ(line.IsOpen(4), c.userResult == 0);
  for (int p = 1; p <= 9; ++p) {
    if (p == 4) continue;
    EXPECT_EQ(line.OpenCount(p), 0) << "COM" << p;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SearchedNamedPort,
    ::testing::Values(
        SearchedPortCase{"SilentLineIsNotFoundAfterTwoTries",
                         std::nullopt,
                         {'H', 0x41, 0x41, 0x41, 'H', 0x41, 0x41, 0x41},
                         -1002,
                         77},
        SearchedPortCase{"UpdateModeCameraAnswersTheHandshake", UpdateModeCamera(), {'H', 0x41}, 0, 1},
        SearchedPortCase{"OrdinaryCameraAcceptsTheSpeedCommand",
                         CameraOptions{},
                         {'H', 0x41, 'H', 0x7F, 0x7F, 0x8D, 'H', 0x41},
                         0,
                         0}),
    [](const auto& info) { return std::string(info.param.name); });

// A named port that is missing (COM9), and a scan (0) that finds no port at
// all: the open's failure is the result and nothing is written back.
class ConnectWithoutAPort : public CameraConnection, public ::testing::WithParamInterface<int> {};

// No port to open publishes -1006, while a port that opens but stays silent publishes -1002, so a
// caller can tell the two apart.
TEST_P(ConnectWithoutAPort, IsAPortErrorAndWritesNothing) {
  line.SetPresent(1, false);
  Sentinel s;
  EXPECT_EQ(link.Connect(GetParam(), 3, &s.summary, &s.identity, &s.answered), LinkResult::PortError);
  EXPECT_EQ(link.GetUserResult(), -1006);
  EXPECT_EQ(s.answered, 77);
  EXPECT_FALSE(link.PortOpen());
}

// Parameter 0 is the scan and counts as false, which picks the second name.
INSTANTIATE_TEST_SUITE_P(MissingOrScanned, ConnectWithoutAPort, ::testing::Values(9, 0),
                         [](const auto& info) { return info.param ? "MissingPort" : "ScanWithoutAnyPort"; });

struct ConnectFailure {
  const char* what;
  CameraOptions options;
  bool attached;
  int16_t userResult;
};

// Whatever step fails, the port must end closed and `answered` unwritten. Trouble around 0x8D
// publishes -1006; silence, a wrong state code or a refused final speed publishes -1002.
TEST_F(CameraConnection, FailedConnectionClosesThePort) {
  CameraOptions badState;
  badState.status.stateCode = 7;
  CameraOptions speedRefused = UpdateModeCamera();
  speedRefused.faults.refuse = {0x41};
  CameraOptions updateRefused;
  updateRefused.faults.refuse = {0x8D};
  CameraOptions noReply;
  noReply.faults.badHandshake = true;  // switches to update mode, answers wrongly
  const ConnectFailure cases[] = {
      {"silent line", {}, false, -1002},
      {"state code 7", badState, true, -1002},
      {"final speed refused", speedRefused, true, -1002},
      {"0x8D refused", updateRefused, true, -1006},
      {"wrong handshake after 0x8D", noReply, true, -1006},
  };
  for (const ConnectFailure& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own clock, line and link, so neither link state nor logged traffic
    // carries over from the case before.
    VirtualClock caseClock;
    FakeLine caseLine{caseClock};
    caseLine.SetPresent(3, true);
    std::unique_ptr<CameraPeer> camera;
    if (c.attached) camera = std::make_unique<CameraPeer>(caseLine, 3, c.options);
    CameraLink caseLink{caseLine};
    Sentinel s;
    // Several link results publish as one user result: that is what counts.
    static_cast<void>(caseLink.Connect(3, 3, &s.summary, &s.identity, &s.answered));
    EXPECT_EQ(caseLink.GetUserResult(), c.userResult);
    // After a failed connection the link's own result is Ok again; the failure is kept in the user
    // result, so that is the one to read.
    EXPECT_EQ(caseLink.linkResult, LinkResult::Ok);
    EXPECT_EQ(s.answered, 77);
    EXPECT_FALSE(caseLink.PortOpen());
    EXPECT_FALSE(caseLine.IsOpen(3));
  }
}

// The camera answers the handshake but refuses every 0x41. The command for 38400 is refused, then
// the one for 9600 is sent as a fallback and refused too. Refusals are not repeated, which makes
// exactly two blocks, and the result stays that of the failed connection.
TEST_F(CameraConnection, RefusedFinalSpeedAsksBothEndsBackTo9600) {
  CameraOptions options = UpdateModeCamera();
  options.faults.refuse = {0x41};
  Camera(3, options);
  Sentinel s;
  EXPECT_EQ(link.Connect(3, 3, &s.summary, &s.identity, &s.answered), LinkResult::CameraUnavailable);
  EXPECT_EQ(link.GetUserResult(), -1002);
  const auto blocks = CommandBlocks(line, 3);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(Hex(blocks[0]), Hex(SpeedBlock(0x38, 0x40)));
  EXPECT_EQ(Hex(blocks[1]), Hex(SpeedBlock(0x96, 0x00)));
}

}  // namespace
