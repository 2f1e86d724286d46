// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>

#include "tests/link/link_fixture.h"

namespace {

using Call = FakeLine::Call;
using namespace protocol;

// Runs PacketLink against a fake serial line in virtual time, so that waits of many seconds are
// checked to the microsecond. The fixture opens the port and prepares a status block; a scripted
// camera or timed deliveries then supply the bytes the link reads. The tests follow an exchange
// through its stages: command and reply, completion, the gap before the next command, and data
// packets either way with their acknowledgements. They judge the returned result together with the
// line's event log, which shows what was really sent and when.
constexpr uint64_t kReplyUs = 3000000;
// The silence one packet read allows, in microseconds like the reply wait above. The link's own
// waits must match both values, or the exact timings below fail.
constexpr uint64_t kPacketReadUs = 2000000;

Bytes Block(uint8_t opcode) { return ScriptedPeer::CommandBlock(opcode); }

// The sum wraps at 256: seed 3 gives 3, 10, 17 and so on. As 7 is odd, 256 bytes hold each value
// once, so shifted or misplaced data shows up in a comparison.
Bytes Data(size_t count, uint8_t seed) {
  Bytes data(count);
  for (size_t i = 0; i < count; ++i) data[i] = static_cast<uint8_t>(seed + i * 7);
  return data;
}

// Only the last byte, the checksum, has a bit flipped. Length and data stay right, so nothing but
// the checksum comparison can turn the packet down.
Bytes BadPacket(const Bytes& data) {
  Bytes packet = ScriptedPeer::Packet(data);
  packet.back() ^= 0x01;
  return packet;
}

// GoogleTest builds a new fixture for each test and each parameter, so every case starts with its
// own clock, line and opened link.
class ExchangeTest : public LinkTest {
 protected:
  void SetUp() override {
    OpenLink();
    // Past the gap after the open, so that timings start at once.
    PauseMs(200);
    link.ClearCommand();
    link.commandBlock[0] = kOpStatus;
  }
};

// --- Command blocks ---------------------------------------------------------------

TEST_F(ExchangeTest, ClearCommandAndOpcodePutExactlyTheBlockOnTheWire) {
  ScriptedPeer camera(line);
  camera.ExpectCommand(kOpStatus).Answer({kAccept});
  // Byte 3 stands for a parameter left from an earlier command and must reach the wire as 0. Byte
  // 0 is overwritten by the opcode in any case.
  link.commandBlock[0] = 0x55;
  link.commandBlock[3] = 0x66;
  link.ClearCommand();
  link.commandBlock[0] = kOpStatus;
  EXPECT_EQ(link.SendCommand(), LinkResult::Ok);
  EXPECT_EQ(line.HostBytes(1), (Bytes{0x7F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A}));
}

// Both times count from the completion byte, so leavesMs is not the time SendCommand itself waits.
struct Gap {
  uint32_t afterMs;  // since the completion byte
  uint32_t leavesMs;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Gap& c, std::ostream* os) { *os << c.afterMs << " ms after, leaves at " << c.leavesMs << " ms"; }

// ExchangeTest already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class CommandGapTest : public ExchangeTest, public ::testing::WithParamInterface<Gap> {};

// AwaitCompletion stamps the end of an exchange and SendCommand waits out what is left of 100 ms
// from there. With 30 ms already gone it waits 70 more; with 300 gone it sends at once.
TEST_P(CommandGapTest, BlockLeavesNoEarlierThanTheGapAfterTheCompletion) {
  ScriptedPeer camera(line);
  camera.ExpectCommand(kOpStatus).Answer({kAccept});
  line.DeliverAfterMs(1, {kCompleted}, 0);
  ASSERT_EQ(link.AwaitCompletion(3000), LinkResult::Ok);
  const uint32_t completed = NowMs();
  EXPECT_EQ(link.lastExchangeTime, completed);
  PauseMs(GetParam().afterMs);
  EXPECT_EQ(link.SendCommand(), LinkResult::Ok);
  const auto writes = EventsOf(Kind::HostBytes);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].AtMs() - completed, GetParam().leavesMs);
}

// 99 and 100 lie on either side of the edge: the first still has to wait 1 ms, the second nothing.
INSTANTIATE_TEST_SUITE_P(Delays, CommandGapTest,
                         ::testing::Values(Gap{0, 100}, Gap{30, 100}, Gap{99, 100}, Gap{100, 100}, Gap{300, 300}));

// The gap is counted to the microsecond: a completion byte read late in a
// millisecond must not let the next block leave early in another one.
TEST_F(ExchangeTest, GapIsCountedToTheMicrosecondFromTheCompletion) {
  // The offsets move the completion within its millisecond. With a gap counted from whole
  // milliseconds, a completion at x.999 ms could let the block go at x + 100 ms, only 99.001 ms
  // later.
  for (uint64_t offsetUs : {0u, 1u, 700u, 999u}) {
    SCOPED_TRACE(offsetUs);
    PauseMs(300);
    line.GetClock().AdvanceUs(offsetUs);
    ScriptedPeer camera(line);
    camera.ExpectCommand(kOpStatus).Answer({kAccept});
    line.DeliverAfterMs(1, {kCompleted}, 0);
    ASSERT_EQ(link.AwaitCompletion(3000), LinkResult::Ok);
    const uint64_t completedUs = line.GetClock().NowUs();
    // The log keeps the writes of earlier passes, so this pass is judged by the one write it adds.
    const size_t before = EventsOf(Kind::HostBytes).size();
    EXPECT_EQ(link.SendCommand(), LinkResult::Ok);
    const auto writes = EventsOf(Kind::HostBytes);
    ASSERT_EQ(writes.size(), before + 1);
    EXPECT_EQ(writes.back().atUs - completedUs, 100'000u)
        << "expected the block 100.000 ms after the completion, got "
        << (writes.back().atUs - completedUs) / 1000.0 << " ms";
  }
}

// The purge, the queue counts and the time-outs cost time on a real driver;
// done after the gap they would hold the block back past its end.
TEST_F(ExchangeTest, TheBlockLeavesTheMomentTheGapEnds) {
  ScriptedPeer camera(line);
  camera.ExpectCommand(kOpStatus).Answer({kAccept});
  line.DeliverAfterMs(1, {kCompleted}, 0);
  ASSERT_EQ(link.AwaitCompletion(3000), LinkResult::Ok);
  const uint64_t completedUs = line.GetClock().NowUs();
  // Set only after the completion, so the cost falls on the calls SendCommand makes. Three calls
  // of 40 us made after the gap would put the block at 100,120 us instead of 100,000.
  line.SetCallCostUs(1, 40);
  EXPECT_EQ(link.SendCommand(), LinkResult::Ok);
  const auto writes = EventsOf(Kind::HostBytes);
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back().atUs - completedUs, 100'000u)
      << "expected the block 100.000 ms after the completion, got " << (writes.back().atUs - completedUs) / 1000.0
      << " ms";
}

TEST_F(ExchangeTest, GapHoldsAcrossTheWrapOfTheClock) {
  // Starts 80 ms before the 32-bit millisecond count wraps to 0.
  VirtualClock wrapClock(0xFFFFFFB0u);
  FakeLine wrapLine(wrapClock);
  PacketLink wrapLink(wrapLine);
  ScriptedPeer camera(wrapLine);
  camera.ExpectCommand(kOpStatus).Answer({kAccept});
  ASSERT_EQ(wrapLink.OpenPort(1), LinkResult::Ok);  // the clock is now just past the wrap
  // Backdates the last exchange to before the wrap. If the clock reads 10 here, the stamp is
  // 0xFFFFFFEC, 20 ms before zero, and the block is due at 80.
  wrapLink.lastExchangeTime = NowMs() - 30;
  const uint32_t last = wrapLink.lastExchangeTime;
  wrapLink.ClearCommand();
  wrapLink.commandBlock[0] = kOpStatus;
  EXPECT_EQ(wrapLink.SendCommand(), LinkResult::Ok);
  const auto& log = wrapLine.Log();
  const auto write = std::find_if(log.begin(), log.end(), [](const auto& e) { return e.kind == Kind::HostBytes; });
  ASSERT_NE(write, log.end());
  // Also fails if NowMs were reading the fixture's clock, whose count is nowhere near the wrap.
  ASSERT_GT(last, 0xFFFFFFFFu - 100u) << "the gap must span the wrap";
  // Unsigned subtraction gives the true distance across the wrap: 80 - 0xFFFFFFEC is 100.
  EXPECT_EQ(static_cast<uint32_t>(write->AtMs() - last), 100u);
}

// One script line: what the camera answers to one transmission of the block.
struct CommandCase {
  std::string name;
  int16_t attempts;
  std::vector<std::vector<std::pair<uint32_t, Bytes>>> answers;  // per transmission: (delay ms, bytes)
  LinkResult result;
  // Counts blocks sent, not replies: BusyBusyAccepted has three replies to a single block.
  size_t transmissions;
  // Optional further check, given the fixture, the host's writes and the start time in
  // microseconds; null when result and count say enough.
  std::function<void(ExchangeTest&, const std::vector<FakeLine::Event>&, uint64_t)> check;
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// The using declarations make these protected members public, because the check lambdas in the
// table are not members of the fixture.
class SendCommandTest : public ExchangeTest, public ::testing::WithParamInterface<CommandCase> {
 public:
  using ExchangeTest::clock;
  using ExchangeTest::EventsOf;
  using ExchangeTest::line;
};

TEST_P(SendCommandTest, AnswersDecideTheResult) {
  const CommandCase& c = GetParam();
  ScriptedPeer camera(line);
  for (const auto& answer : c.answers) {
    // An empty answer still expects the block; the camera then hears it and stays silent.
    camera.ExpectCommand(kOpStatus);
    for (const auto& [delay, bytes] : answer) camera.Answer(bytes, delay);
  }
  link.attemptsPerCommand = c.attempts;
  const uint64_t start = clock.NowUs();
  EXPECT_EQ(link.SendCommand(), c.result);
  const auto writes = EventsOf(Kind::HostBytes);
  EXPECT_EQ(writes.size(), c.transmissions);
  for (const auto& w : writes) EXPECT_EQ(w.bytes, Block(kOpStatus));
  if (c.check) c.check(*this, writes, start);
}

// 8 bytes of 10 bits at 9600 baud: 8333 us, rounded down.
const uint64_t kBlockUs = LineUs(8);

// Silence, not-ready and a strange byte each use up an attempt and cause a resend; a refusal ends
// the command at once. Busy does neither but starts the 3 s wait again: replies at 2900 and 5800
// ms pass because each comes within 3 s of the event before it. An attempt count of 0 still sends
// the block once.
INSTANTIATE_TEST_SUITE_P(
    Answers, SendCommandTest,
    ::testing::Values(
        CommandCase{"Accepted", 3, {{{5, {kAccept}}}}, LinkResult::Ok, 1, nullptr},
        CommandCase{"BusyBusyAccepted", 3, {{{5, {kBusy}}, {10, {kBusy}}, {15, {kAccept}}}}, LinkResult::Ok, 1,
                    [](ExchangeTest& t, const auto&, uint64_t) {
                      // The downcast holds because only SendCommandTest runs these checks, and it
                      // passes itself.
                      auto& self = static_cast<SendCommandTest&>(t);
                      EXPECT_EQ(self.EventsOf(Kind::PeerBytes).size(), 3u);
                    }},
        CommandCase{"BusyRestartsTheWait", 3, {{{2900, {kBusy}}, {5800, {kAccept}}}}, LinkResult::Ok, 1, nullptr},
        CommandCase{"Silent", 3, {{}, {}, {}}, LinkResult::NoResponse, 3,
                    [](ExchangeTest& t, const auto& writes, uint64_t start) {
                      auto& self = static_cast<SendCommandTest&>(t);
                      for (size_t i = 0; i < writes.size(); ++i) {
                        // Silent attempts follow each other without a pause: the blocks start at
                        // 0, 3,008,333 and 6,016,666 us. Only a not-ready answer adds the 500 ms
                        // delay.
                        EXPECT_EQ(writes[i].atUs - start, i * (kBlockUs + kReplyUs));
                      }
                      EXPECT_EQ(self.clock.NowUs() - start, 3 * (kBlockUs + kReplyUs));  // about 9 s
                    }},
        CommandCase{"SilentOneAttempt", 1, {{}}, LinkResult::NoResponse, 1, nullptr},
        CommandCase{"SilentZeroAttempts", 0, {{}}, LinkResult::NoResponse, 1, nullptr},
        CommandCase{"Refused", 3, {{{5, {kRefuse}}}}, LinkResult::Rejected, 1, nullptr},
        CommandCase{"NotReadyThenAccepted", 3, {{{5, {kNotReady}}}, {{5, {kAccept}}}}, LinkResult::Ok, 2,
                    [](ExchangeTest&, const auto& writes, uint64_t start) {
                      // The 0x10 ends 5 ms + one byte after the block; then 500 ms.
                      EXPECT_EQ(writes[1].atUs - start, kBlockUs + 5000 + LineUs(1) + 500000);
                    }},
        CommandCase{"NotReadyThrice", 3, {{{5, {kNotReady}}}, {{5, {kNotReady}}}, {{5, {kNotReady}}}},
                    LinkResult::NoResponse, 3, nullptr},
        CommandCase{"StrangeByteThenAccepted", 3, {{{5, {0x55}}}, {{5, {kAccept}}}}, LinkResult::Ok, 2, nullptr}),
    [](const auto& info) { return info.param.name; });

TEST_F(ExchangeTest, PortFailureDuringTheReplyWaitCostsOneAttempt) {
  ScriptedPeer camera(line);
  // The block is out; the reply wait's next platform call is refused.
  camera.ExpectCommand(kOpStatus).Do([](ScriptedPeer::Context& c) { c.line.FailCall(c.port, Call::SetTimeouts, 1); });
  camera.ExpectCommand(kOpStatus).Answer({kAccept});
  // The failed wait is treated like a lost reply, so the second block gets its answer and the port
  // error does not surface.
  EXPECT_EQ(link.SendCommand(), LinkResult::Ok);
  EXPECT_EQ(EventsOf(Kind::HostBytes).size(), 2u);
}

TEST_F(ExchangeTest, RefusedWriteEndsTheCommand) {
  // One refused write is enough here, unlike in SendDataPacket, which tries again.
  line.FailCall(1, Call::Write, 1);
  EXPECT_EQ(link.SendCommand(), LinkResult::PortError);
}

TEST_F(ExchangeTest, SendCommandDiscardsStrayInputFirst) {
  ScriptedPeer camera(line);
  camera.ExpectCommand(kOpStatus).Answer({kAccept}, 5);
  // The stray byte is a refusal: if it were taken for the reply, the result would be Rejected
  // instead of Ok.
  line.DeliverAfterMs(1, {kRefuse}, 0);
  // One byte takes about 1 ms at 9600 baud, so after 5 ms the stray is in the input queue before
  // the command starts.
  clock.AdvanceUs(5000);
  EXPECT_EQ(link.SendCommand(), LinkResult::Ok);
}

// --- Completion --------------------------------------------------------------------

struct CompletionCase {
  std::string name;
  Bytes answer;
  LinkResult result;
};

void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }

class AwaitCompletionTest : public ExchangeTest, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(AwaitCompletionTest, ReadsTheCompletionByteAndMarksTheExchange) {
  if (!GetParam().answer.empty()) line.DeliverAfterMs(1, GetParam().answer, 10);
  // Cleared so that the stamp checked below can only come from this call.
  link.lastExchangeTime = 0;
  EXPECT_EQ(link.AwaitCompletion(3000), GetParam().result);
  // The stamp is set on errors and silence too, so the gap before the next command also runs from
  // the end of a failed wait.
  EXPECT_EQ(link.lastExchangeTime, NowMs());
}

// Busy bytes are skipped. Any other byte tried here is a camera error, even kAccept, which is a
// good answer only to a command block.
INSTANTIATE_TEST_SUITE_P(Bytes_, AwaitCompletionTest,
                         ::testing::Values(CompletionCase{"Done", {kCompleted}, LinkResult::Ok},
                                           CompletionCase{"BusyThenDone", {kBusy, kBusy, kCompleted}, LinkResult::Ok},
                                           CompletionCase{"Failed", {0x05}, LinkResult::CameraError},
                                           CompletionCase{"Accept", {kAccept}, LinkResult::CameraError},
                                           CompletionCase{"Silent", {}, LinkResult::NoResponse}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ExchangeTest, SilentCompletionWaitsItsTimeout) {
  const uint64_t start = clock.NowUs();
  EXPECT_EQ(link.AwaitCompletion(30000), LinkResult::NoResponse);
  // The wait is exactly the caller's: 30000 ms, not the fixed 3 s a command reply gets.
  EXPECT_EQ(clock.NowUs() - start, 30000000u);
}

// --- Receiving packets ----------------------------------------------------------------

// What the camera sends, each (ms after the start, bytes); what the host must
// answer and end with.
struct ReceiveCase {
  std::string name;
  // Sent at these times whatever the host answers; a 257-byte packet takes about 268 ms at 9600
  // baud, so packets 1000 ms apart do not overlap.
  std::vector<std::pair<uint32_t, Bytes>> sent;
  bool leadIn;
  LinkResult result;
  Bytes hostSent;
  Bytes kept;  // what the destination must start with (first 10 bytes asked)
};

void PrintTo(const ReceiveCase& c, std::ostream* os) { *os << c.name; }

class ReceivePacketTest : public ExchangeTest, public ::testing::WithParamInterface<ReceiveCase> {};

const Bytes kGood = Data(256, 3);
// Differs from kGood from the first byte on, so BadThenGood shows that the resent packet replaced
// the rejected one.
const Bytes kOther = Data(256, 90);

TEST_P(ReceivePacketTest, ChecksAndAcknowledges) {
  const ReceiveCase& c = GetParam();
  const uint64_t start = clock.NowUs();
  for (const auto& [ms, bytes] : c.sent) line.Deliver(1, bytes, start + ms * 1000ull);
  link.leadInExpected = c.leadIn;
  link.packetSize = kPacketSize;
  // The 0xEE filling marks bytes nobody wrote. Ten are asked for although the packet carries 256,
  // and the second ten must stay untouched.
  Bytes destination(20, 0xEE);
  EXPECT_EQ(link.ReceivePacket(destination.data(), 10), c.result);
  EXPECT_EQ(line.HostBytes(1), c.hostSent);
  // Cases that fail leave kept empty, so they make no demand on what the first ten bytes hold.
  EXPECT_TRUE(std::equal(c.kept.begin(), c.kept.end(), destination.begin()));
  // Never beyond what was asked.
  EXPECT_TRUE(std::all_of(destination.begin() + 10, destination.end(), [](uint8_t b) { return b == 0xEE; }));
}

Bytes First10(const Bytes& data) { return Bytes(data.begin(), data.begin() + 10); }

// Five bad checksums bring only four resend requests, as the last one just ends the call; five
// silent reads bring five. A single stray byte is not answered at all: the good packet after it is
// accepted, while more strays end in NoResponse. A wrong or absent lead-in ends the call before
// any acknowledgement is sent.
INSTANTIATE_TEST_SUITE_P(
    Packets, ReceivePacketTest,
    ::testing::Values(
        ReceiveCase{"GoodWithFewerWanted", {{0, ScriptedPeer::Packet(kGood)}}, false, LinkResult::Ok, {kPacketOk},
                    First10(kGood)},
        ReceiveCase{"FiveBadChecksums",
                    {{0, BadPacket(kGood)}, {1000, BadPacket(kGood)}, {2000, BadPacket(kGood)},
                     {3000, BadPacket(kGood)}, {4000, BadPacket(kGood)}},
                    false, LinkResult::NoResponse, Bytes(4, kPacketResend), {}},
        ReceiveCase{"BadThenGood", {{0, BadPacket(kOther)}, {1000, ScriptedPeer::Packet(kGood)}}, false,
                    LinkResult::Ok, {kPacketResend, kPacketOk}, First10(kGood)},
        ReceiveCase{"Abandoned", {{0, {kAbandoned}}}, false, LinkResult::CameraError, {}, {}},
        ReceiveCase{"OneStrayByteThenGood", {{0, {0x33}}, {700, ScriptedPeer::Packet(kGood)}}, false,
                    LinkResult::Ok, {kPacketOk}, First10(kGood)},
        ReceiveCase{"OneStrayByteThenMoreStrays", {{0, {0x33}}, {200, {0x44, 0x45}}}, false, LinkResult::NoResponse,
                    {}, {}},
        ReceiveCase{"ShortThenGood", {{0, Bytes(100, 0x12)}, {1000, ScriptedPeer::Packet(kGood)}}, false,
                    LinkResult::Ok, {kPacketResend, kPacketOk}, First10(kGood)},
        ReceiveCase{"Silent", {}, false, LinkResult::NoResponse, Bytes(5, kPacketResend), {}},
        ReceiveCase{"LeadInAfterBusy", {{0, {kBusy, kBusy, kLeadIn}}, {10, ScriptedPeer::Packet(kGood)}}, true,
                    LinkResult::Ok, {kPacketOk}, First10(kGood)},
        ReceiveCase{"WrongLeadIn", {{0, {0x05}}, {10, ScriptedPeer::Packet(kGood)}}, true, LinkResult::Rejected, {},
                    {}},
        ReceiveCase{"NoLeadIn", {}, true, LinkResult::NoResponse, {}, {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(ExchangeTest, SilentPacketTakesFiveReadsOfTwoSeconds) {
  link.packetSize = kPacketSize;
  const uint64_t start = clock.NowUs();
  uint8_t sink[256];
  EXPECT_EQ(link.ReceivePacket(sink, 256), LinkResult::NoResponse);
  // Each silent read is followed by a resend byte, the last one included: 5 * (2,000,000 + 1041) =
  // 10,005,205 us.
  EXPECT_EQ(clock.NowUs() - start, 5 * (kPacketReadUs + LineUs(1)));
}

TEST_F(ExchangeTest, PortFailureDuringAPacketReadIsNoResponse) {
  link.packetSize = kPacketSize;
  line.Deliver(1, ScriptedPeer::Packet(kGood), clock.NowUs());
  // The good packet is already on its way, but the refused time-out call ends the reception: no
  // retry, no resend request, and NoResponse rather than PortError.
  line.FailCall(1, Call::SetTimeouts, 1);
  uint8_t sink[256];
  EXPECT_EQ(link.ReceivePacket(sink, 256), LinkResult::NoResponse);
  EXPECT_TRUE(line.HostBytes(1).empty());
}

// A packet carries 256 data bytes, so packets is length / 256 rounded up: 257 bytes take two.
struct DataCase {
  int32_t length;
  size_t packets;
};

void PrintTo(const DataCase& c, std::ostream* os) { *os << c.length << " bytes in " << c.packets << " packets"; }

class ReceiveDataTest : public ExchangeTest, public ::testing::WithParamInterface<DataCase> {};

TEST_P(ReceiveDataTest, ReadsWholePacketsAndKeepsWhatIsNeeded) {
  const DataCase& c = GetParam();
  std::vector<Bytes> packets;
  // The seeds 1, 51, 101 and 151 make each packet different, so a swapped or repeated one is
  // noticed.
  for (size_t i = 0; i < c.packets; ++i) packets.push_back(Data(256, static_cast<uint8_t>(i * 50 + 1)));
  // The camera sends each packet once the host has acknowledged the one before.
  ScriptedPeer camera(line);
  // Nothing prompts the first packet; the later ones are triggered by the acknowledgements
  // scripted below.
  line.Deliver(1, ScriptedPeer::Packet(packets[0]), clock.NowUs());
  for (size_t i = 0; i < c.packets; ++i) {
    camera.ExpectBytes({kPacketOk});
    if (i + 1 < c.packets) camera.Answer(ScriptedPeer::Packet(packets[i + 1]), 1);
  }
  Bytes destination(c.length + 10, 0xEE);
  EXPECT_EQ(link.ReceiveData(destination.data(), c.length, kPacketSize), LinkResult::Ok);
  EXPECT_EQ(link.packetSize, kPacketSize);
  EXPECT_TRUE(camera.Done());
  EXPECT_EQ(line.HostBytes(1), Bytes(c.packets, kPacketOk));
  Bytes expected;
  for (const auto& p : packets) expected.insert(expected.end(), p.begin(), p.end());
  // The end of the last packet is received but dropped: of the 512 bytes sent for a length of 300,
  // 212 are not kept.
  expected.resize(c.length);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), destination.begin()));
  EXPECT_TRUE(std::all_of(destination.begin() + c.length, destination.end(), [](uint8_t b) { return b == 0xEE; }));
  // The unwanted tail and the checksum must be read as well, or they would be taken for the start
  // of the next answer.
  EXPECT_EQ(line.InputWaiting(1), 0u);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ReceiveDataTest,
                         ::testing::Values(DataCase{1, 1}, DataCase{256, 1}, DataCase{257, 2}, DataCase{300, 2},
                                           DataCase{512, 2}, DataCase{1000, 4}));

TEST_F(ExchangeTest, ReceiveDataOfNothingReadsNothing) {
  // A null destination is fine here because a length of zero or less returns Ok before anything is
  // stored.
  EXPECT_EQ(link.ReceiveData(nullptr, 0, kPacketSize), LinkResult::Ok);
  EXPECT_EQ(link.ReceiveData(nullptr, -5, kPacketSize), LinkResult::Ok);
  EXPECT_TRUE(EventsOf(Kind::PeerBytes).empty());
}

TEST_F(ExchangeTest, PacketSizesWithoutDataAreRefused) {
  uint8_t buffer[4] = {};
  // The size includes the checksum, so 1 would leave no room for data; 2049 is beyond the upper
  // limit.
  for (int16_t size : {int16_t{-1}, int16_t{0}, int16_t{1}, int16_t{2049}}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(link.ReceiveData(buffer, 4, size), LinkResult::BadArgument);
    EXPECT_EQ(link.SendDataPacket(buffer, size), LinkResult::BadArgument);
  }
  // ReceivePacket takes its size from this field, not from an argument, so it has to check the
  // value itself.
  link.packetSize = 0;
  EXPECT_EQ(link.ReceivePacket(buffer, 1), LinkResult::BadArgument);
}

// --- Sending packets -------------------------------------------------------------

struct SendCase {
  std::string name;
  std::vector<Bytes> answers;  // to each transmission
  LinkResult result;
  size_t transmissions;
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class SendDataPacketTest : public ExchangeTest, public ::testing::WithParamInterface<SendCase> {};

// Only kPacketResend causes another transmission, five in all before Rejected. Silence or a
// strange byte gives NoResponse after one, whereas SendCommand would send its block again.
TEST_P(SendDataPacketTest, ResendsOnlyWhenAskedTo) {
  const SendCase& c = GetParam();
  const Bytes data = Data(256, 11);
  ScriptedPeer camera(line);
  for (const auto& answer : c.answers) {
    camera.ExpectBytes(ScriptedPeer::Packet(data));
    if (!answer.empty()) camera.Answer(answer, 3);
  }
  EXPECT_EQ(link.SendDataPacket(data.data(), kPacketSize), c.result);
  const auto writes = EventsOf(Kind::HostBytes);
  EXPECT_EQ(writes.size(), c.transmissions);
  for (const auto& w : writes) EXPECT_EQ(w.bytes, ScriptedPeer::Packet(data));
  // Catches a host that strays from the script, which the result alone might not show.
  EXPECT_TRUE(camera.Failures().empty()) << camera.FailureText();
}

const Bytes kResend{kPacketResend};

INSTANTIATE_TEST_SUITE_P(
    Answers, SendDataPacketTest,
    ::testing::Values(SendCase{"Accepted", {{kPacketOk}}, LinkResult::Ok, 1},
                      SendCase{"BusyThenAccepted", {{kBusy, kPacketOk}}, LinkResult::Ok, 1},
                      SendCase{"ResendThenAccepted", {kResend, {kPacketOk}}, LinkResult::Ok, 2},
                      SendCase{"FiveResends", {kResend, kResend, kResend, kResend, kResend}, LinkResult::Rejected, 5},
                      SendCase{"NotReady", {{kNotReady}}, LinkResult::NotReady, 1},
                      SendCase{"Silent", {{}}, LinkResult::NoResponse, 1},
                      SendCase{"StrangeByte", {{0x77}}, LinkResult::NoResponse, 1}),
    [](const auto& info) { return info.param.name; });

TEST_F(ExchangeTest, SendDataPacketRetriesRefusedWrites) {
  ScriptedPeer camera(line);
  const Bytes data = Data(256, 11);
  camera.ExpectBytes(ScriptedPeer::Packet(data)).Answer({kPacketOk});
  // Four refusals leave the fifth try to succeed, and the camera sees one packet; five refusals
  // use up the tries and give PortError.
  line.FailCall(1, Call::Write, 4);
  EXPECT_EQ(link.SendDataPacket(data.data(), kPacketSize), LinkResult::Ok);
  line.FailCall(1, Call::Write, 5);
  EXPECT_EQ(link.SendDataPacket(data.data(), kPacketSize), LinkResult::PortError);
}

TEST_F(ExchangeTest, SmallestPacketIsOneByteAndItsChecksum) {
  ScriptedPeer camera(line);
  // The checksum of a single byte is that byte, and the size of 2 counts both.
  camera.ExpectBytes({0x5A, 0x5A}).Answer({kPacketOk});
  const uint8_t one = 0x5A;
  EXPECT_EQ(link.SendDataPacket(&one, 2), LinkResult::Ok);
}

// --- Acknowledgements survive the discard after them -------------------------------

class AcknowledgementTest : public ExchangeTest, public ::testing::WithParamInterface<int> {};

TEST_P(AcknowledgementTest, EveryControlByteReachesTheCamera) {
  ASSERT_EQ(link.SetHostSpeed(GetParam()), LinkResult::Ok);
  ScriptedPeer camera(line);
  // The bad packet first forces a resend request, so both control bytes are tested in one
  // reception.
  line.Deliver(1, BadPacket(kGood), clock.NowUs());
  camera.ExpectBytes({kPacketResend}).Answer(ScriptedPeer::Packet(kGood), 1);
  camera.ExpectBytes({kPacketOk});
  link.packetSize = kPacketSize;
  uint8_t sink[256];
  EXPECT_EQ(link.ReceivePacket(sink, 256), LinkResult::Ok);
  EXPECT_TRUE(camera.Done());
  // Compares what arrived at the camera, not what the host wrote, so a byte lost in the output
  // queue is missed here.
  EXPECT_EQ(camera.Heard(), (Bytes{kPacketResend, kPacketOk}));
  // A purge may happen, but it must find the queue empty; one issued too early would throw away an
  // acknowledgement still waiting to be sent.
  for (const auto& e : EventsOf(Kind::PurgeOutput)) EXPECT_TRUE(e.bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(Speeds, AcknowledgementTest, ::testing::Values(1, 3, 4, 5));

}  // namespace
