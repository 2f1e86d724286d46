// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include "tests/link/link_fixture.h"

namespace {

using Call = FakeLine::Call;

// --- OpenPort ------------------------------------------------------------------

TEST_F(LinkTest, OpenPortOpensTheNamedDevice) {
  // The fake line reports an unknown port as missing, so port 3 has to be made present first. Port
  // 1 is checked as well, so that a link which ignored its number and opened the usual port would
  // fail here.
  line.SetPresent(3, true);
  EXPECT_EQ(link.OpenPort(3), LinkResult::Ok);
  EXPECT_TRUE(line.IsOpen(3));
  EXPECT_FALSE(line.IsOpen(1));
  EXPECT_TRUE(link.PortOpen());
  EXPECT_EQ(link.lastOpenError, SystemError{});
}

// Each of the seven preset fields differs from what the test expects after the open, for instance
// 7 data bits against 8 and 19200 baud against 9600. A field that OpenPort forgot to write would
// therefore keep its old value and show up. The two link fields are set off their defaults for the
// same reason.
TEST_F(LinkTest, OpenPortAppliesTheLineAndResetsTheLink) {
  LineSettings found;
  found.baudRate = 19200;
  found.byteSize = 7;
  found.parity = Parity::Even;
  found.stopBits = StopBits::Two;
  found.binary = false;
  found.parityCheck = true;
  found.abortOnError = false;
  line.PresetSettings(1, found);
  link.hostSpeedCode = 4;
  link.attemptsPerCommand = 0;

  OpenLink();

  const LineSettings& s = line.Settings(1);
  EXPECT_EQ(s.baudRate, 9600u);
  EXPECT_EQ(s.byteSize, 8);
  EXPECT_EQ(s.parity, Parity::None);
  EXPECT_EQ(s.stopBits, StopBits::One);
  EXPECT_TRUE(s.binary);
  EXPECT_FALSE(s.parityCheck);
  EXPECT_TRUE(s.abortOnError);
  EXPECT_EQ(link.hostSpeedCode, 1);
  EXPECT_EQ(link.attemptsPerCommand, 3);
  ASSERT_TRUE(link.transmitBuffer && link.receptionBuffer);
  EXPECT_TRUE(std::all_of(link.transmitBuffer.get(), link.transmitBuffer.get() + 2048, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(link.receptionBuffer.get(), link.receptionBuffer.get() + 2048, [](uint8_t b) { return b == 0; }));
  // The settings were read only after the settle pause.
  EXPECT_EQ(clock.WaitedMs(), 100u);
}

// The peer is scripted before the open because the answer must be ready when the block goes out.
// The gap is compared exactly, not as a minimum: the clock is virtual, so both a shorter and a
// longer pause fail the test.
TEST_F(LinkTest, FirstCommandBlockLeavesTwoHundredMsAfterTheOpen) {
  ScriptedPeer camera(line);
  camera.ExpectCommand(protocol::kOpStatus).Answer({protocol::kAccept});
  OpenLink();
  link.ClearCommand();
  link.commandBlock[0] = protocol::kOpStatus;
  EXPECT_EQ(link.SendCommand(), LinkResult::Ok);
  const auto writes = EventsOf(Kind::HostBytes);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].atUs - openedUs, 200000u);
}

// One way for an open to fail. setUp arranges the fault on the fake line before OpenPort is called
// with number; error and permission are what the link must report afterwards through lastOpenError
// and PermissionDenied.
struct OpenFailure {
  std::string name;
  int number;
  std::function<void(FakeLine&)> setUp;
  SystemError error;
  bool permission;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }

// LinkTest is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class OpenPortFailureTest : public LinkTest, public ::testing::WithParamInterface<OpenFailure> {};

// The same end state is required whether the device never opened or opened and then refused a
// setup call. In the second kind the link already holds the device when it fails, so it has to
// release it again before returning.
TEST_P(OpenPortFailureTest, IsPortErrorAndLeavesNoPortOpen) {
  GetParam().setUp(line);
  EXPECT_EQ(link.OpenPort(GetParam().number), LinkResult::PortError);
  EXPECT_FALSE(link.PortOpen());
  EXPECT_FALSE(link.transmitBuffer || link.receptionBuffer);
  EXPECT_FALSE(line.IsOpen(1));
  EXPECT_EQ(link.lastOpenError, GetParam().error);
  // The number 1 appears in the table twice with different answers: as an errno (EPERM) it is a
  // permission problem, as a Windows code it is not. PermissionDenied must therefore look at the
  // kind of the error and not just at its number.
  EXPECT_EQ(link.PermissionDenied(), GetParam().permission);
}

// Expected when the port does not exist, which includes the numbers 0 and 10: they are reported
// like a missing device and not as a bad argument.
const SystemError kNoEntry = SystemError::Errno(ENOENT);
// Expected when the fake refuses a call through FailCall, as the last four rows of the table do.
const SystemError kIo = SystemError::Errno(EIO);
// Windows codes whose numbers are errno values too: 1 is EPERM, 5 is EIO.
constexpr uint32_t kWindowsInvalidFunction = 1;
constexpr uint32_t kWindowsAccessDenied = 5;

// The rows go from ports that cannot be found, through errors of the open itself, to setup calls
// refused on a device that did open. The name field becomes part of the test name, so it must be
// unique and use just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Causes, OpenPortFailureTest,
    ::testing::Values(
        OpenFailure{"Missing", 2, [](FakeLine&) {}, kNoEntry, false},
        OpenFailure{"Removed", 1, [](FakeLine& l) { l.SetPresent(1, false); }, kNoEntry, false},
        OpenFailure{"NumberZero", 0, [](FakeLine&) {}, kNoEntry, false},
        OpenFailure{"NumberTen", 10, [](FakeLine&) {}, kNoEntry, false},
        OpenFailure{"NoAccess", 1, [](FakeLine& l) { l.SetOpenError(1, SystemError::Errno(EACCES)); },
                    SystemError::Errno(EACCES), true},
        OpenFailure{"NotPermitted", 1, [](FakeLine& l) { l.SetOpenError(1, SystemError::Errno(EPERM)); },
                    SystemError::Errno(EPERM), true},
        OpenFailure{"InUse", 1, [](FakeLine& l) { l.SetOpenError(1, SystemError::Errno(EBUSY)); },
                    SystemError::Errno(EBUSY), false},
        // What Wine answers for a mapped port with no device behind it: not EPERM.
        OpenFailure{"WindowsInvalidFunction", 1,
                    [](FakeLine& l) { l.SetOpenError(1, SystemError::Windows(kWindowsInvalidFunction)); },
                    SystemError::Windows(kWindowsInvalidFunction), false},
        // Another program has the port: in use, not a permission a user could get.
        OpenFailure{"WindowsAccessDenied", 1,
                    [](FakeLine& l) { l.SetOpenError(1, SystemError::Windows(kWindowsAccessDenied)); },
                    SystemError::Windows(kWindowsAccessDenied), false},
        OpenFailure{"QueueSizesRefused", 1, [](FakeLine& l) { l.FailCall(1, Call::SetQueueSizes, 1); }, kIo,
                    false},
        OpenFailure{"ClearErrorRefused", 1, [](FakeLine& l) { l.FailCall(1, Call::ClearError, 1); }, kIo, false},
        OpenFailure{"SettingsUnreadable", 1, [](FakeLine& l) { l.FailCall(1, Call::GetSettings, 1); }, kIo,
                    false},
        OpenFailure{"SettingsRefused", 1, [](FakeLine& l) { l.FailCall(1, Call::SetSettings, 1); }, kIo,
                    false}),
    [](const auto& info) { return info.param.name; });

// The last argument of FailCall is how many calls to refuse. With 1, the first open fails and the
// second gets through on the same link. The open count is 2 because the device itself had opened
// both times, and the success must also wipe the error kept from the failure.
TEST_F(LinkTest, OpenAfterAFailedOpenWorks) {
  line.FailCall(1, Call::SetSettings, 1);
  EXPECT_EQ(link.OpenPort(1), LinkResult::PortError);
  EXPECT_EQ(link.OpenPort(1), LinkResult::Ok);
  EXPECT_EQ(link.lastOpenError, SystemError{});
  EXPECT_EQ(line.OpenCount(1), 2);
}

// The link holds one device at a time, so opening port 2 has to give up port 1 without a ClosePort
// in between.
TEST_F(LinkTest, OpenWhileOpenReleasesTheFirstDevice) {
  line.SetPresent(2, true);
  OpenLink();
  EXPECT_EQ(link.OpenPort(2), LinkResult::Ok);
  EXPECT_FALSE(line.IsOpen(1));
  EXPECT_TRUE(line.IsOpen(2));
}

// --- ClosePort -----------------------------------------------------------------

TEST_F(LinkTest, ClosePortDiscardsReleasesAndIsHarmlessTwice) {
  EXPECT_EQ(link.ClosePort(), LinkResult::Ok);  // never opened
  OpenLink();
  // Moves the speed code away from 1, the value an open leaves, so that the reset to 1 checked
  // after the close is really the work of ClosePort.
  ASSERT_EQ(link.SetHostSpeed(3), LinkResult::Ok);
  line.DeliverAfterMs(1, {1, 2, 3}, 0);
  // Three bytes need about 3 ms even at 9600 baud, so after 10 ms they are surely in the input
  // queue and the close has something to discard.
  clock.AdvanceUs(10000);
  EXPECT_EQ(link.ClosePort(), LinkResult::Ok);
  EXPECT_FALSE(link.PortOpen());
  EXPECT_FALSE(line.IsOpen(1));
  EXPECT_EQ(link.hostSpeedCode, 1);
  EXPECT_FALSE(link.transmitBuffer || link.receptionBuffer);
  EXPECT_EQ(line.InputWaiting(1), 0u);
  EXPECT_EQ(link.ClosePort(), LinkResult::Ok);
  // ClosePort ran three times, but just the middle call had a device to release. A second Close
  // event would mean that the link closed a handle it no longer owned.
  EXPECT_EQ(EventsOf(Kind::Close).size(), 1u);
}

// The inner scope ends the life of a link that still has its port open. Its destructor must
// release the device, but unlike ClosePort it leaves the input alone, so the byte that arrived is
// still counted and no purge is recorded.
TEST_F(LinkTest, DestructionClosesTheDeviceWithoutDiscarding) {
  {
    PacketLink other(line);
    ASSERT_EQ(other.OpenPort(1), LinkResult::Ok);
    line.DeliverAfterMs(1, {7}, 0);
    clock.AdvanceUs(5000);
  }
  EXPECT_FALSE(line.IsOpen(1));
  EXPECT_EQ(line.InputWaiting(1), 1u);
  EXPECT_TRUE(EventsOf(Kind::PurgeInput).empty());
}

// --- PurgeQueues -----------------------------------------------------------------

struct PurgeCase {
  // The value handed to PurgeQueues: 0 picks the output, 1 the input, 2 both, and 3 stands for a
  // value outside that range, which discards nothing.
  int which;
  bool input;   // input was discarded
  bool output;  // output was discarded
};

void PrintTo(const PurgeCase& c, std::ostream* os) { *os << "which " << c.which; }

class PurgeQueuesTest : public LinkTest, public ::testing::WithParamInterface<PurgeCase> {};

// Both queues are filled first, because the link does not purge an empty queue and a missing event
// would then prove nothing. The four output bytes are stuck so that they cannot drain away before
// the purge.
TEST_P(PurgeQueuesTest, DiscardsOnlyTheChosenQueues) {
  OpenLink();
  line.DeliverAfterMs(1, {1, 2}, 0);
  clock.AdvanceUs(5000);
  line.SetStuckOutput(1, 4);
  link.PurgeQueues(GetParam().which);
  EXPECT_EQ(EventsOf(Kind::PurgeInput).size(), GetParam().input ? 1u : 0u);
  EXPECT_EQ(EventsOf(Kind::PurgeOutput).size(), GetParam().output ? 1u : 0u);
  EXPECT_EQ(line.InputWaiting(1), GetParam().input ? 0u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Which, PurgeQueuesTest,
                         ::testing::Values(PurgeCase{0, false, true}, PurgeCase{1, true, false},
                                           PurgeCase{2, true, true}, PurgeCase{3, false, false}));

// A purge shows up as an event just when there was something to discard. The tests above and below
// that count purge events depend on this.
TEST_F(LinkTest, EmptyQueuesAreNeverDiscarded) {
  OpenLink();
  link.PurgeQueues(2);
  EXPECT_TRUE(EventsOf(Kind::PurgeInput).empty());
  EXPECT_TRUE(EventsOf(Kind::PurgeOutput).empty());
}

// --- SetHostSpeed ------------------------------------------------------------------

struct Speed {
  // A speed code and the host rate it must produce. Codes run from 1 to 5; they are not baud rates
  // themselves.
  int code;
  uint32_t baud;
};

void PrintTo(const Speed& c, std::ostream* os) { *os << "code " << c.code << " at " << c.baud << " baud"; }

class SetHostSpeedTest : public LinkTest, public ::testing::WithParamInterface<Speed> {};

// The byte size is checked at the end because a speed change must alter the rate and leave the
// rest of the line settings as the open made them.
TEST_P(SetHostSpeedTest, SetsTheRateAndDiscardsBothQueues) {
  OpenLink();
  line.DeliverAfterMs(1, {9}, 0);
  clock.AdvanceUs(5000);
  EXPECT_EQ(link.SetHostSpeed(GetParam().code), LinkResult::Ok);
  EXPECT_EQ(line.HostBaud(1), GetParam().baud);
  EXPECT_EQ(link.hostSpeedCode, GetParam().code);
  EXPECT_EQ(line.InputWaiting(1), 0u);
  EXPECT_EQ(line.Settings(1).byteSize, 8);
}

INSTANTIATE_TEST_SUITE_P(Codes, SetHostSpeedTest,
                         ::testing::Values(Speed{1, 9600}, Speed{2, 19200}, Speed{3, 38400}, Speed{4, 57600},
                                           Speed{5, 115200}));

class BadSpeedTest : public LinkTest, public ::testing::WithParamInterface<int> {};

// Speed 2 is chosen first so that the state to be kept differs from the one after an open. If a
// bad code made the link fall back to code 1 and 9600 baud, the test would notice.
TEST_P(BadSpeedTest, ChangesAndDiscardsNothing) {
  OpenLink();
  ASSERT_EQ(link.SetHostSpeed(2), LinkResult::Ok);
  // Comparing the number of settings events before and after shows that the device was not touched
  // at all, which the unchanged rate alone would not prove: the same settings could have been
  // written again.
  const size_t settingsBefore = EventsOf(Kind::Settings).size();
  line.DeliverAfterMs(1, {9}, 0);
  clock.AdvanceUs(5000);
  EXPECT_EQ(link.SetHostSpeed(GetParam()), LinkResult::BadArgument);
  EXPECT_EQ(line.HostBaud(1), 19200u);
  EXPECT_EQ(link.hostSpeedCode, 2);
  EXPECT_EQ(line.InputWaiting(1), 1u);
  EXPECT_EQ(EventsOf(Kind::Settings).size(), settingsBefore);
}

// 0 and 6 lie just outside the valid codes 1 to 5. 57600 is a baud rate passed where its code, 4,
// belongs.
INSTANTIATE_TEST_SUITE_P(Codes, BadSpeedTest, ::testing::Values(0, 6, -1, 57600));

TEST_F(LinkTest, RefusedSpeedKeepsTheSpeedCode) {
  OpenLink();
  // The refusal is armed after OpenLink because the open writes settings too and would use it up.
  // The speed code may change once the device has accepted the new rate and not before, or the
  // link and the line would disagree.
  line.FailCall(1, Call::SetSettings, 1);
  EXPECT_EQ(link.SetHostSpeed(3), LinkResult::PortError);
  EXPECT_EQ(link.hostSpeedCode, 1);
  EXPECT_EQ(line.HostBaud(1), 9600u);
}

TEST_F(LinkTest, SpeedOnAClosedPortIsPortError) { EXPECT_EQ(link.SetHostSpeed(3), LinkResult::PortError); }

// --- SetBreak -----------------------------------------------------------------------

TEST_F(LinkTest, EndOfBreakReturnsToNineSixHundredAfterTwoSeconds) {
  OpenLink();
  // The highest speed makes the fall back to 9600 visible. Note the sense of the argument in the
  // next calls: 0 starts the break and 1 ends it.
  ASSERT_EQ(link.SetHostSpeed(5), LinkResult::Ok);
  EXPECT_EQ(link.SetBreak(0), LinkResult::Ok);
  const uint64_t waitedBefore = clock.WaitedMs();
  const uint64_t before = clock.NowUs();
  EXPECT_EQ(link.SetBreak(1), LinkResult::Ok);
  EXPECT_EQ(clock.NowUs() - before, 2000000u);
  EXPECT_EQ(clock.WaitedMs() - waitedBefore, 2000u);
  EXPECT_EQ(line.HostBaud(1), 9600u);
  EXPECT_EQ(link.hostSpeedCode, 1);
  ASSERT_EQ(EventsOf(Kind::BreakOn).size(), 1u);
  ASSERT_EQ(EventsOf(Kind::BreakOff).size(), 1u);
  // The break must end at the moment of the call, with the two seconds spent afterwards. Waiting
  // first would pass the duration checks but make the break itself two seconds longer.
  EXPECT_EQ(EventsOf(Kind::BreakOff)[0].atUs, before);
}

// refused is the device call that fails once, result is what SetBreak must return for state, and
// waitedMs is how long it must still pause.
struct BreakFailure {
  std::string name;
  int state;
  Call refused;
  LinkResult result;
  uint32_t waitedMs;
};

void PrintTo(const BreakFailure& c, std::ostream* os) { *os << c.name; }

class SetBreakFailureTest : public LinkTest, public ::testing::WithParamInterface<BreakFailure> {};

// Once the end of a break has been asked for, the two-second pause is kept even if the device
// refuses the end or the new speed. A refused start returns at once.
TEST_P(SetBreakFailureTest, ReportsAndStillWaitsWhereTheCameraNeedsIt) {
  OpenLink();
  // For states 2 and -1 the refusal is armed but must not be reached: the argument check comes
  // first, so the result is BadArgument and not PortError.
  line.FailCall(1, GetParam().refused, 1);
  const uint64_t waitedBefore = clock.WaitedMs();
  EXPECT_EQ(link.SetBreak(GetParam().state), GetParam().result);
  EXPECT_EQ(clock.WaitedMs() - waitedBefore, GetParam().waitedMs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetBreakFailureTest,
    ::testing::Values(BreakFailure{"StartRefused", 0, Call::SetBreak, LinkResult::PortError, 0},
                      BreakFailure{"EndRefused", 1, Call::ClearBreak, LinkResult::PortError, 2000},
                      BreakFailure{"SpeedRefused", 1, Call::SetSettings, LinkResult::PortError, 2000},
                      BreakFailure{"StateTwo", 2, Call::SetBreak, LinkResult::BadArgument, 0},
                      BreakFailure{"StateMinusOne", -1, Call::SetBreak, LinkResult::BadArgument, 0}),
    [](const auto& info) { return info.param.name; });

// --- ReadIn -----------------------------------------------------------------------

struct ReadCase {
  // expected goes into the link's expectedCount before the read and countAfter is what must be
  // left there, since ReadIn uses the field both as the number wanted and as the number received.
  std::string name;
  Bytes delivered;  // arrive back to back from the start of the read
  uint16_t expected;
  uint32_t timeoutMs;
  LinkResult result;
  uint16_t countAfter;
  uint64_t elapsedUs;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadInTest : public LinkTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadInTest, ReturnsWhenTheCountOrATimeoutIsReached) {
  OpenLink();
  const ReadCase& c = GetParam();
  const uint64_t start = clock.NowUs();
  if (!c.delivered.empty()) line.Deliver(1, c.delivered, start);
  link.expectedCount = c.expected;
  EXPECT_EQ(link.ReadIn(c.timeoutMs), c.result);
  EXPECT_EQ(link.expectedCount, c.countAfter);
  EXPECT_EQ(clock.NowUs() - start, c.elapsedUs);
  EXPECT_EQ(line.InputWaiting(1), 0u);
  // When nothing arrives, expectedCount keeps the wanted 12 although no byte was delivered. Taking
  // the smaller of the two sizes gives 0 there, so the comparison does not run past the end of the
  // empty vector; for the cut stream it gives 4.
  const size_t got = std::min<size_t>(c.delivered.size(), c.countAfter);
  EXPECT_TRUE(std::equal(c.delivered.begin(), c.delivered.begin() + static_cast<std::ptrdiff_t>(got),
                         link.receptionBuffer.get()));
}

// A byte takes about 1.04 ms at 9600 baud. Five of twelve end at 5.2 ms and the read gives up 30
// ms later. With no byte at all the 30 ms interval never starts, so the full 3000 ms pass. A 5 ms
// total ends the stream after four bytes, as the fifth would be complete at 5.2 ms.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadInTest,
    ::testing::Values(
        ReadCase{"All", Bytes(12, 0x55), 12, 3000, LinkResult::Ok, 12, LineUs(12)},
        ReadCase{"FiveOfTwelve", Bytes(5, 0x66), 12, 3000, LinkResult::NoResponse, 5, LineUs(5) + 30000},
        ReadCase{"Nothing", {}, 12, 3000, LinkResult::NoResponse, 12, 3000000},
        ReadCase{"TotalCutsAStream", Bytes(12, 0x77), 12, 5, LinkResult::NoResponse, 4, 5000},
        ReadCase{"OneOfOne", {0xD1}, 1, 3000, LinkResult::Ok, 1, LineUs(1)}),
    [](const auto& info) { return info.param.name; });

// The interval is measured between the ends of two bytes, and exactly 30 ms still counts as in
// time. One microsecond more cuts the read after the first five.
TEST_F(LinkTest, ReadInIntervalCountsFromOneArrivalToTheNext) {
  struct Gap {
    uint64_t us;
    LinkResult result;
    uint16_t count;
  };
  for (const Gap gap : {Gap{29999, LinkResult::Ok, 12}, Gap{30000, LinkResult::Ok, 12},
                        Gap{30001, LinkResult::NoResponse, 5}}) {
    SCOPED_TRACE(gap.us);
    // A new clock, line and link for each gap keep bytes left over from a cut read out of the next
    // round.
    VirtualClock localClock(5000);
    FakeLine localLine(localClock);
    PacketLink localLink(localLine);
    ASSERT_EQ(localLink.OpenPort(1), LinkResult::Ok);
    const uint64_t start = localClock.NowUs();
    // Deliver takes the time at which the first byte starts, not the time it is complete. That is
    // why the second burst begins one byte time earlier than the gap alone would put it.
    localLine.Deliver(1, Bytes(5, 0x11), start);
    // The sixth byte ends `gap` after the fifth.
    localLine.Deliver(1, Bytes(7, 0x22), start + LineUs(5) + gap.us - LineUs(1));
    localLink.expectedCount = 12;
    EXPECT_EQ(localLink.ReadIn(3000), gap.result);
    EXPECT_EQ(localLink.expectedCount, gap.count);
  }
}

// A real driver hands a short read back a little after its time-out; bytes
// of the packet that land meanwhile wait in the input queue. This device
// plays that delay on the virtual clock.
class LateReturningDevice : public SerialDevice {
 public:
  // Takes over the device it wraps but just refers to the clock, which must outlive it. It has to
  // be the clock the fake line runs on, or advancing it would not make further bytes arrive.
  LateReturningDevice(std::unique_ptr<SerialDevice> inner, VirtualClock& clock, uint64_t lateUs)
      : inner(std::move(inner)), clock(clock), lateUs(lateUs) {}
  bool SetQueueSizes(uint32_t input, uint32_t output) override { return inner->SetQueueSizes(input, output); }
  bool GetSettings(LineSettings& s) override { return inner->GetSettings(s); }
  bool SetSettings(const LineSettings& s) override { return inner->SetSettings(s); }
  bool ClearError(QueueCounts& counts) override { return inner->ClearError(counts); }
  bool Purge(Queue queue) override { return inner->Purge(queue); }
  bool GetTimeouts(Timeouts& t) override { return inner->GetTimeouts(t); }
  bool SetTimeouts(const Timeouts& t) override { return inner->SetTimeouts(t); }
  bool Read(uint8_t* buffer, size_t count, size_t& got) override {
    const bool read = inner->Read(buffer, count, got);
    // The delay applies to short reads alone; a read that got its full count returns at once. It
    // comes after the inner read has fixed its count, so bytes landing now are not part of the
    // result and stay in the queue.
    if (got < count) clock.AdvanceUs(lateUs);
    return read;
  }
  bool Write(const uint8_t* buffer, size_t count, size_t& written) override {
    return inner->Write(buffer, count, written);
  }
  bool SetBreak() override { return inner->SetBreak(); }
  bool ClearBreak() override { return inner->ClearBreak(); }
  SystemError LastError() const override { return inner->LastError(); }

 private:
  std::unique_ptr<SerialDevice> inner;
  VirtualClock& clock;
  uint64_t lateUs;
};

// Lets a PacketLink be built on the fake line as usual while each device it opens comes wrapped in
// the delay.
class LateReturningBackend : public SerialBackend {
 public:
  LateReturningBackend(FakeLine& line, VirtualClock& clock, uint64_t lateUs)
      : line(line), clock(clock), lateUs(lateUs) {}
  std::unique_ptr<SerialDevice> Open(const std::string& name, SystemError& error) override {
    std::unique_ptr<SerialDevice> device = line.Open(name, error);
    // A failed open is passed on as null, with the error the line has filled in. Wrapping it would
    // give the link a device object with nothing behind it.
    if (!device) return nullptr;
    return std::make_unique<LateReturningDevice>(std::move(device), clock, lateUs);
  }

 private:
  FakeLine& line;
  VirtualClock& clock;
  uint64_t lateUs;
};

// The tail of a packet cut short must not be read as the start of the next
// answer: a short read discards what is already waiting behind it.
TEST_F(LinkTest, ReadInCutShortDiscardsTheRestOfThePacketWaitingBehindIt) {
  LateReturningBackend late(line, clock, 3000);
  PacketLink lateLink(late);
  ASSERT_EQ(lateLink.OpenPort(1), LinkResult::Ok);
  const uint64_t start = clock.NowUs();
  // Twelve bytes back to back; the read's total time-out of 5 ms takes four.
  line.Deliver(1, Bytes(12, 0x77), start);
  // The read gives up at 5 ms holding four bytes and comes back at 8 ms. Bytes 5, 6 and 7 are
  // complete at about 5.2, 6.3 and 7.3 ms and so are waiting by then; byte 8 follows at 8.3 ms and
  // is still on the line when the purge is made.
  lateLink.expectedCount = 12;
  EXPECT_EQ(lateLink.ReadIn(5), LinkResult::NoResponse);
  EXPECT_EQ(lateLink.expectedCount, 4);
  const std::vector<FakeLine::Event> purges = EventsOf(Kind::PurgeInput);
  ASSERT_EQ(purges.size(), 1u) << "the short read left the input as it was";
  // Bytes 5 to 7 landed in the 3 ms the read took to come back.
  EXPECT_EQ(purges[0].bytes, Bytes(3, 0x77));
  EXPECT_EQ(line.InputWaiting(1), 0u);
}

// The device has one set of time-outs for both directions. ReadIn must read the current set,
// replace the read part and write it back; the earlier WriteOut puts in the 50 ms per byte that
// has to survive this.
TEST_F(LinkTest, ReadInSetsOnlyTheReadTimeouts) {
  OpenLink();
  link.transmitCount = 1;
  ASSERT_EQ(link.WriteOut(200), LinkResult::Ok);
  link.expectedCount = 1;
  static_cast<void>(link.ReadIn(1234));  // nothing comes; only the time-outs it leaves matter
  const Timeouts& t = line.CurrentTimeouts(1);
  EXPECT_EQ(t.readInterval, 30u);
  EXPECT_EQ(t.readTotalMultiplier, 0u);
  EXPECT_EQ(t.readTotalConstant, 1234u);
  EXPECT_EQ(t.writeTotalMultiplier, 50u);
  EXPECT_EQ(t.writeTotalConstant, 0u);
}

// A device call to refuse once and the result the link must turn it into. Shared by the ReadIn and
// WriteOut tests.
struct RefusedCall {
  std::string name;
  Call call;
  LinkResult result;
};

void PrintTo(const RefusedCall& c, std::ostream* os) { *os << c.name; }

class ReadInRefusedTest : public LinkTest, public ::testing::WithParamInterface<RefusedCall> {};

TEST_P(ReadInRefusedTest, ReportsTheRefusal) {
  OpenLink();
  // Both wanted bytes are on their way, so without the refusal the read would succeed and the
  // result can be put down to the refused call.
  line.Deliver(1, {1, 2}, clock.NowUs());
  line.FailCall(1, GetParam().call, 1);
  link.expectedCount = 2;
  EXPECT_EQ(link.ReadIn(100), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Calls, ReadInRefusedTest,
                         ::testing::Values(RefusedCall{"GetTimeouts", Call::GetTimeouts, LinkResult::PortError},
                                           RefusedCall{"SetTimeouts", Call::SetTimeouts, LinkResult::PortError},
                                           RefusedCall{"ClearError", Call::ClearError, LinkResult::PortError},
                                           // Nothing came: the count decides before the refusal.
                                           RefusedCall{"Read", Call::Read, LinkResult::NoResponse}),
                         [](const auto& info) { return info.param.name; });

// --- WriteOut ----------------------------------------------------------------------

TEST_F(LinkTest, WriteOutSendsTheBufferAndReturnsWhenItHasLeft) {
  OpenLink();
  // Five different values, so that a lost, repeated or swapped byte is seen in the comparison.
  for (int i = 0; i < 5; ++i) link.transmitBuffer[i] = static_cast<uint8_t>(0xA0 + i);
  link.transmitCount = 5;
  const uint64_t start = clock.NowUs();
  EXPECT_EQ(link.WriteOut(200), LinkResult::Ok);
  EXPECT_EQ(line.HostBytes(1), (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4}));
  // WriteOut returns when the last byte has left the line, about 5.2 ms for five bytes, and not as
  // soon as the device has taken them.
  EXPECT_EQ(clock.NowUs() - start, LineUs(5));
  EXPECT_EQ(line.CurrentTimeouts(1).writeTotalMultiplier, 50u);
  EXPECT_EQ(line.CurrentTimeouts(1).writeTotalConstant, 0u);
}

TEST_F(LinkTest, WriteOutGivesUpOnAStuckQueueAfterItsDeadline) {
  OpenLink();
  line.SetStuckOutput(1, 100);
  link.transmitCount = 8;
  const uint32_t start = NowMs();
  EXPECT_EQ(link.WriteOut(200), LinkResult::NoResponse);
  // The deadline is the 200 ms budget plus 1 ms for each of the 100 queued bytes. The new bytes do
  // not count towards it, and they must not be queued behind the stuck ones.
  EXPECT_EQ(NowMs() - start, 300u);
  EXPECT_TRUE(line.HostBytes(1).empty());
}

TEST_F(LinkTest, WriteOutWaitsForEarlierOutputToLeave) {
  OpenLink();
  // 100 bytes still on their way: a write that gave up after 1 ms left them.
  Timeouts quick;
  quick.writeTotalConstant = 1;
  ASSERT_TRUE(link.port->SetTimeouts(quick));
  const Bytes earlier(100, 0x42);
  size_t written = 0;
  const uint64_t start = clock.NowUs();
  ASSERT_TRUE(link.port->Write(earlier.data(), earlier.size(), written));
  // The write gives up after its 1 ms time-out, but its bytes stay in the queue. This check makes
  // sure the output is really still pending when WriteOut is called.
  ASSERT_EQ(clock.NowUs() - start, 1000u);

  link.transmitBuffer[0] = 0x99;
  link.transmitCount = 1;
  EXPECT_EQ(link.WriteOut(200), LinkResult::Ok);
  const auto writes = EventsOf(Kind::HostBytes);
  ASSERT_EQ(writes.size(), 2u);
  // Checked once a millisecond: the first check after the queue emptied.
  EXPECT_EQ(writes[1].atUs, start + 105000);
}

TEST_F(LinkTest, WriteOutAllowsOneMsPerQueuedByteOnTopOfTheBudget) {
  OpenLink();
  Timeouts quick;
  quick.writeTotalConstant = 1;
  ASSERT_TRUE(link.port->SetTimeouts(quick));
  const Bytes earlier(100, 0x42);
  size_t written = 0;
  ASSERT_TRUE(link.port->Write(earlier.data(), earlier.size(), written));
  // At 9600 bit/s a byte takes longer than 1 ms: without a budget the queue
  // is not empty in time.
  link.transmitCount = 1;
  const uint32_t start = NowMs();
  // With no budget the deadline is just 100 ms for the 100 queued bytes, while about 103 ms of
  // line time remain.
  EXPECT_EQ(link.WriteOut(0), LinkResult::NoResponse);
  EXPECT_EQ(NowMs() - start, 100u);
}

TEST_F(LinkTest, WriteOutNeverSendsMoreThanTheBuffer) {
  OpenLink();
  // More than the 2048 bytes the transmit buffer holds. The count has to be cut down to the buffer
  // size, otherwise the write would read past the end of the allocation.
  link.transmitCount = 5000;
  EXPECT_EQ(link.WriteOut(200), LinkResult::Ok);
  EXPECT_EQ(line.HostBytes(1).size(), 2048u);
}

class WriteOutRefusedTest : public LinkTest, public ::testing::WithParamInterface<RefusedCall> {};

TEST_P(WriteOutRefusedTest, IsPortError) {
  OpenLink();
  line.FailCall(1, GetParam().call, 1);
  link.transmitCount = 1;
  EXPECT_EQ(link.WriteOut(200), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Calls, WriteOutRefusedTest,
                         ::testing::Values(RefusedCall{"ClearError", Call::ClearError, LinkResult::PortError},
                                           RefusedCall{"GetTimeouts", Call::GetTimeouts, LinkResult::PortError},
                                           RefusedCall{"SetTimeouts", Call::SetTimeouts, LinkResult::PortError},
                                           RefusedCall{"Write", Call::Write, LinkResult::PortError}),
                         [](const auto& info) { return info.param.name; });

// The fixture's link starts closed and has no buffers either, so each call has to look for an open
// port before it touches anything else.
TEST_F(LinkTest, TransfersOnAClosedPortArePortErrors) {
  EXPECT_EQ(link.WriteOut(200), LinkResult::PortError);
  EXPECT_EQ(link.ReadIn(200), LinkResult::PortError);
  EXPECT_EQ(link.DrainInput(), LinkResult::PortError);
  EXPECT_EQ(link.SetBreak(0), LinkResult::PortError);
  link.PurgeQueues(2);  // harmless
}

// --- DrainInput --------------------------------------------------------------------

TEST_F(LinkTest, DrainInputWithNothingPendingIsOkAfterHalfASecond) {
  OpenLink();
  link.expectedCount = 9;
  const uint32_t start = NowMs();
  EXPECT_EQ(link.DrainInput(), LinkResult::Ok);
  EXPECT_EQ(NowMs() - start, 500u);
  // With nothing read, the caller's count is left as it was and is not set to 0.
  EXPECT_EQ(link.expectedCount, 9);
}

TEST_F(LinkTest, DrainInputReadsStraysThatCameDuringThePause) {
  OpenLink();
  // The bytes arrive 200 ms into the half-second pause. NoResponse here means that strays were
  // found and read, Ok that the line was quiet; the count then tells how many there were.
  line.DeliverAfterMs(1, {0x31, 0x32, 0x33}, 200);
  EXPECT_EQ(link.DrainInput(), LinkResult::NoResponse);
  EXPECT_EQ(link.expectedCount, 3);
  EXPECT_EQ(Bytes(link.receptionBuffer.get(), link.receptionBuffer.get() + 3), (Bytes{0x31, 0x32, 0x33}));
  EXPECT_EQ(line.InputWaiting(1), 0u);
}

TEST_F(LinkTest, DrainInputRefusedIsPortError) {
  OpenLink();
  // The link learns how much input is waiting from ClearError, so a refusal there leaves it unable
  // to tell whether the line is quiet.
  line.FailCall(1, Call::ClearError, 1);
  EXPECT_EQ(link.DrainInput(), LinkResult::PortError);
}

}  // namespace
