// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/camera_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/protocol.h"
#include "sim/status_block.h"
#include "tests/simproc/sim_summary.h"

namespace {

using namespace protocol;
using Bytes = std::vector<uint8_t>;

// Sends byte sequences to CameraModel in simulated time and compares its answers byte for byte.
// Small builders make the command blocks and packets; Host keeps the clock, its own line speed and
// the moment the line falls free, and joins the model's answers into one sequence. RunSteps plays
// a table case on one Host, so the mode and speed left by one step carry into the next. The first
// table covers regular exchanges and refusals, the second injected faults, and the single tests a
// speed mismatch, the break and half-sent blocks.
Bytes Block(uint8_t op, uint16_t arg1 = 0, uint16_t arg2 = 0) {
  return {op, 0, uint8_t(arg1 >> 8), uint8_t(arg1), uint8_t(arg2 >> 8), uint8_t(arg2), 0, kEndOfBlock};
}
// The two digits of the speed code go into bytes 2 and 3. The code indexes kSpeedDigits unchecked,
// so it has to be one the table holds.
Bytes Speed(int code) { return {kOpSpeed, 0, kSpeedDigits[code][0], kSpeedDigits[code][1], 0, 0, 0, kEndOfBlock}; }
// The value travels low byte first, unlike Block's arguments: 0x1234 becomes 34 12 in bytes 4 and
// 5.
Bytes CheckValue(uint16_t value) {
  return {kOpImageChecksum, 0, 0, uint8_t(kChecksumArgument), uint8_t(value), uint8_t(value >> 8), 0, kEndOfBlock};
}
Bytes Text(const char* s) { return Bytes(s, s + std::string(s).size()); }
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// The data counts up from fill and wraps at 256. The checksum is taken over these 256 bytes before
// it is appended, which makes 257.
Bytes Packet(uint8_t fill = 0x00) {
  Bytes p(256, fill);
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(fill + i);
  p.push_back(PacketChecksum(p));
  return p;
}
Bytes BadPacket() {
  Bytes p = Packet();
  // Flipping every bit of the checksum makes sure that it can't match, while the data stays as it
  // was.
  p.back() ^= 0xFF;
  return p;
}
// A default packet here has to equal what a camera with default options reports, since the tables
// compare whole packets. The corrupt flag spoils only the checksum byte.
Bytes StatusPacket(const StatusFields& fields = {}, bool corrupt = false) {
  auto block = BuildStatusBlock(fields);
  Bytes p(block.begin(), block.end());
  p.push_back(PacketChecksum(p));
  if (corrupt) p.back() ^= 0x5A;
  return p;
}
const Bytes kNothing;

// Drives the model like a host would: each send comes a while after the
// camera's last byte has left.
class Host {
 public:
  explicit Host(CameraOptions options = {}) : model(options) {}
  Bytes Send(const Bytes& bytes, uint64_t afterUs = 150'000) {
    // Counts from the later of the last send and the end of the camera's last byte, so time never
    // runs backwards, even after a send without an answer. The default of 150 ms is also longer
    // than the pause after which half a block is forgotten.
    now = std::max(now, lineFreeUs) + afterUs;
    Bytes got;
    for (const auto& tx : model.OnHostBytes(bytes, now, baud)) {
      got.insert(got.end(), tx.bytes.begin(), tx.bytes.end());
      // Each transmission brings its own speed, and its bytes occupy the line from atUs on at that
      // speed. The latest end is when the line falls free.
      lineFreeUs = std::max(lineFreeUs, tx.atUs + model.ByteTimeUs(tx.baud, tx.bytes.size()));
    }
    return got;
  }
  CameraModel model;
  uint64_t now = 1'000'000;
  uint64_t lineFreeUs = 0;
  // The speed the host sends at. It does not follow the camera: after a speed command the test has
  // to move it itself.
  uint32_t baud = 9600;
};

struct Step {
  Bytes host;
  Bytes camera;
  uint32_t hostBaud = 0;  // the host moves to this speed before sending; 0 keeps it
};

struct ExchangeCase {
  // Becomes part of the test's name, so it must be unique within its table and hold only letters,
  // digits and underscores.
  const char* name;
  CameraOptions options;
  std::vector<Step> steps;
};

void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.name; }

CameraOptions UpdateMode() {
  CameraOptions o;
  o.startInUpdateMode = true;
  return o;
}
// Takes the options by value, so a fault can be added to UpdateMode() in one expression inside a
// table.
template <typename F>
CameraOptions With(F change, CameraOptions o = {}) {
  change(o);
  return o;
}

void RunSteps(const ExchangeCase& c) {
  Host host(c.options);
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    if (s.hostBaud) host.baud = s.hostBaud;
    // A mismatch does not stop the case, so a later failure may only follow from an earlier one.
    EXPECT_EQ(host.Send(s.host), s.camera) << c.name << ", step " << i;
  }
}

class CommandAnswers : public testing::TestWithParam<ExchangeCase> {};

TEST_P(CommandAnswers, ByteForByte) { RunSteps(GetParam()); }

const Bytes kReady = {kAccept};
const Bytes kDone = {kCompleted};
const Bytes kAcceptDone = {kAccept, kCompleted};

const std::vector<ExchangeCase>& CommandCases() {
  // Blocks are numbered 0 to 2047, so 2048 is the first one refused. In the speed case the camera
  // takes code 3 at 9600, then code 1 at 38400, which puts it back to 9600; the status query at
  // 38400 therefore gets no answer. A status packet that is asked for again comes without kAccept
  // and kLeadIn.
  static const std::vector<ExchangeCase> cases = {
        ExchangeCase{"StatusQuery", {},
                     {{Block(kOpStatus), Cat({{kAccept, kLeadIn}, StatusPacket()})}, {{kPacketOk}, kDone}}},
        ExchangeCase{"StatusPacketSentAgainWithoutLeadIn", {},
                     {{Block(kOpStatus), Cat({{kAccept, kLeadIn}, StatusPacket()})},
                      {{kPacketResend}, StatusPacket()},
                      {{kPacketOk}, kDone}}},
        ExchangeCase{"SpeedChangeHasNoCompletion", {},
                     {{Speed(3), kReady}, {Speed(1), kReady, 38400}, {Block(kOpStatus), {}, 38400}}},
        ExchangeCase{"SpeedWithUnknownDigitsRefused", {}, {{{kOpSpeed, 0, 0x12, 0x34, 0, 0, 0, kEndOfBlock}, {kRefuse}}}},
        ExchangeCase{"UpdateModeThenHandshake", {},
                     {{Block(kOpUpdateMode), kAcceptDone},
                      {Text(kHandshakeRequest), Text(kHandshakeReply)},
                      {{kAccept}, kNothing}}},
        ExchangeCase{"HandshakeIgnoredInOrdinaryMode", {},
                     {{Text(kHandshakeRequest), kNothing},
                      {Block(kOpStatus), Cat({{kAccept, kLeadIn}, StatusPacket()})}}},
        ExchangeCase{"GarbageBeforeABlockIsSkipped", {},
                     {{Cat({{0x55, 0x00, 0x1A}, Block(kOpUpdateMode)}), kAcceptDone}}},
        ExchangeCase{"DownloadCommandsRefusedInOrdinaryMode", {},
                     {{Block(kOpBeginDownload), {kRefuse}}, {Block(kOpEnd), {kRefuse}}}},
        ExchangeCase{"StatusRefusedInUpdateMode", UpdateMode(), {{Block(kOpStatus), {kRefuse}}}},
        ExchangeCase{"BeginDownload", UpdateMode(), {{Block(kOpBeginDownload), kAcceptDone}}},
        ExchangeCase{"BlockWithGoodPacket", UpdateMode(),
                     {{Block(kOpFirmwareBlock, 5), kReady}, {Packet(), {kPacketOk, kCompleted}}}},
        ExchangeCase{"BlockWithBadPacketAskedAgain", UpdateMode(),
                     {{Block(kOpFirmwareBlock, 0), kReady},
                      {BadPacket(), {kPacketResend}},
                      {Packet(), {kPacketOk, kCompleted}}}},
        ExchangeCase{"BlockNumberOutOfRangeRefused", UpdateMode(), {{Block(kOpFirmwareBlock, 2048), {kRefuse}}}},
        ExchangeCase{"CheckValueOfZeroImageMatches", UpdateMode(), {{CheckValue(0), kAcceptDone}}},
        ExchangeCase{"CheckValueMismatchFails", UpdateMode(),
                     {{CheckValue(0x1234), {kAccept, kChecksumMismatchCompletion}}}},
        ExchangeCase{"EndCommandBackToOrdinaryMode", UpdateMode(),
                     {{Block(kOpEnd), kAcceptDone}, {Text(kHandshakeRequest), kNothing}}},
        ExchangeCase{"SpeedInUpdateMode", UpdateMode(), {{Speed(5), kReady}, {Block(kOpEnd), kAcceptDone, 115200}}}};
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Sim, CommandAnswers, testing::ValuesIn(CommandCases()),
                         [](const auto& info) { return std::string(info.param.name); });

class FaultAnswers : public testing::TestWithParam<ExchangeCase> {};

TEST_P(FaultAnswers, ByteForByte) { RunSteps(GetParam()); }

const std::vector<ExchangeCase>& FaultCases() {
  // Counted faults run out: notReady = 2 answers kNotReady twice and takes the third block, and
  // resend = 2 is spent on block 0, so block 1 goes through at once. busy is not used up: two
  // kBusy bytes come before each single-byte answer of the status exchange, but none before the
  // packet. Once stopAtBlock = 1 has struck, even kOpEnd gets no answer.
  static const std::vector<ExchangeCase> cases = {
        ExchangeCase{"Silent", With([](auto& o) { o.faults.silent = true; }),
                     {{Block(kOpStatus), kNothing}, {Block(kOpUpdateMode), kNothing}}},
        ExchangeCase{"SilentInUpdateMode", With([](auto& o) { o.faults.silent = true; }, UpdateMode()),
                     {{Text(kHandshakeRequest), kNothing}}},
        ExchangeCase{"RefuseOpcode", With([](auto& o) { o.faults.refuse.insert(kOpStatus); }),
                     {{Block(kOpStatus), {kRefuse}}, {Block(kOpUpdateMode), kAcceptDone}}},
        ExchangeCase{"NotReadyTwice", With([](auto& o) { o.faults.notReady = 2; }),
                     {{Block(kOpUpdateMode), {kNotReady}},
                      {Block(kOpUpdateMode), {kNotReady}},
                      {Block(kOpUpdateMode), kAcceptDone}}},
        ExchangeCase{"BusyBeforeEverySingleByteAnswer", With([](auto& o) { o.faults.busy = 2; }),
                     {{Block(kOpStatus), Cat({{kBusy, kBusy, kAccept, kBusy, kBusy, kLeadIn}, StatusPacket()})},
                      {{kPacketOk}, {kBusy, kBusy, kCompleted}}}},
        ExchangeCase{"BusyBeforePacketAcknowledgement", With([](auto& o) { o.faults.busy = 1; }, UpdateMode()),
                     {{Block(kOpFirmwareBlock, 0), {kBusy, kAccept}},
                      {Packet(), {kBusy, kPacketOk, kBusy, kCompleted}}}},
        ExchangeCase{"ResendRequestsForGoodPackets", With([](auto& o) { o.faults.resend = 2; }, UpdateMode()),
                     {{Block(kOpFirmwareBlock, 0), kReady},
                      {Packet(), {kPacketResend}},
                      {Packet(), {kPacketResend}},
                      {Packet(), {kPacketOk, kCompleted}},
                      {Block(kOpFirmwareBlock, 1), kReady},
                      {Packet(), {kPacketOk, kCompleted}}}},
        ExchangeCase{"WrongStatusChecksumOnce", With([](auto& o) { o.faults.badStatusChecksum = 1; }),
                     {{Block(kOpStatus), Cat({{kAccept, kLeadIn}, StatusPacket({}, true)})},
                      {{kPacketResend}, StatusPacket()},
                      {{kPacketOk}, kDone}}},
        ExchangeCase{"AbandonedStatusPacket", With([](auto& o) { o.faults.abandonStatus = 1; }),
                     {{Block(kOpStatus), {kAccept, kLeadIn, kAbandoned}},
                      {Block(kOpStatus), Cat({{kAccept, kLeadIn}, StatusPacket()})}}},
        ExchangeCase{"StopAtBlock", With([](auto& o) { o.faults.stopAtBlock = 1; }, UpdateMode()),
                     {{Block(kOpFirmwareBlock, 0), kReady},
                      {Packet(), {kPacketOk, kCompleted}},
                      {Block(kOpFirmwareBlock, 1), kNothing},
                      {Block(kOpEnd), kNothing}}},
        ExchangeCase{"FailedCompletionKeepsOrdinaryMode",
                     With([](auto& o) { o.faults.failCompletion[kOpUpdateMode] = 0x07; }),
                     {{Block(kOpUpdateMode), {kAccept, 0x07}}, {Block(kOpUpdateMode), {kAccept, 0x07}}}},
        ExchangeCase{"FailedCompletionOfABlock",
                     With([](auto& o) { o.faults.failCompletion[kOpFirmwareBlock] = 0x01; }, UpdateMode()),
                     {{Block(kOpFirmwareBlock, 0), kReady}, {Packet(), {kPacketOk, 0x01}}}},
        ExchangeCase{"WrongHandshakeReply", With([](auto& o) { o.faults.badHandshake = true; }, UpdateMode()),
                     {{Text(kHandshakeRequest), Text("JT605FW-REDX")}}}};
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Sim, FaultAnswers, testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes sent at a speed the camera is not running at never make sense to it.
TEST(SimCameraModelTest, BytesAtAnotherSpeedAreDropped) {
  struct Case {
    int cameraCode;
    uint32_t hostBaud;
    bool understood;
  } cases[] = {
      {1, 9600, true}, {1, 38400, false}, {3, 38400, true}, {3, 9600, false},
      {4, 57600, true},  // the host's rate for code 4 as well {4, 115200, false}, {5, 115200, true},
  };
  for (const auto& c : cases) {
    Host host;
    // A new camera already runs at code 1. Another code is set while both sides are still at 9600,
    // so the command itself is understood.
    if (c.cameraCode != 1) {
      ASSERT_EQ(host.Send(Speed(c.cameraCode)), kReady);
    }
    host.baud = c.hostBaud;
    Bytes reply = host.Send(Block(kOpUpdateMode));
    EXPECT_EQ(reply, c.understood ? kAcceptDone : kNothing) << c.cameraCode << " / " << c.hostBaud;
    // A block has 8 bytes; at the wrong speed each of them is dropped and counted.
    EXPECT_EQ(host.model.Record().droppedBytes, c.understood ? 0u : 8u) << c.cameraCode << " / " << c.hostBaud;
  }
}

TEST(SimCameraModelTest, BreakReturnsTheCameraTo9600) {
  Host host;
  ASSERT_EQ(host.Send(Speed(3)), kReady);
  EXPECT_EQ(host.model.CameraBaud(), 38400u);
  // The break lasts 350 ms. The host itself has stayed at 9600 all along, so the last exchange
  // works only because the camera came back.
  host.model.OnBreak(true, host.now + 1000);
  host.model.OnBreak(false, host.now + 351'000);
  EXPECT_EQ(host.model.CameraBaud(), 9600u);
  EXPECT_EQ(host.Send(Block(kOpUpdateMode)), kAcceptDone);
}

TEST(SimCameraModelTest, HalfABlockIsForgottenAfterAPause) {
  Host host;
  Bytes block = Block(kOpUpdateMode);
  // If these four bytes were kept, the first four of the next block would complete them into a
  // false block. A pause of 60 ms is long enough to forget them, while the 10 ms further down is
  // not.
  EXPECT_EQ(host.Send(Bytes(block.begin(), block.begin() + 4)), kNothing);
  EXPECT_EQ(host.Send(block, 60'000), kAcceptDone);
  // ... but one that arrives in pieces close together is one block.
  Bytes speed = Speed(1);
  EXPECT_EQ(host.Send(Bytes(speed.begin(), speed.begin() + 4)), kNothing);
  EXPECT_EQ(host.Send(Bytes(speed.begin() + 4, speed.end()), 10'000), kReady);
}

}  // namespace
