// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/termios_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "link/clock.h"
#include "tests/platform/fake_tty_io.h"
#include "tests/support/virtual_clock.h"

namespace {

// Runs the TermiosDevice class against a fake tty and a virtual clock, so waits of seconds cost no
// real time and their ends can be checked exactly. A test opens the device on the fake, applies
// line settings and time-outs, marks the start, scripts what the line will do and then makes one
// blocking call. It compares the result with the fake's recorded state and the virtual time that
// passed. Scripted times count from the marked start, so the mark comes before them and after the
// setup. Tests that vary the line itself build a fresh fake for each case, most of them on the
// fixture's clock.
constexpr uint64_t kUsPerMs = 1000;

// Only the rate is set here. The other fields keep the defaults of LineSettings, and the tests
// change single fields from that base.
LineSettings Line8N1(uint32_t baud) {
  LineSettings settings;
  settings.baudRate = baud;
  return settings;
}

// The member order matters. The fake tty is built on the clock, and the device is declared after
// both, so it is destroyed first: closing it still writes to the fake, as the restore test shows.
class DeviceTest : public ::testing::Test {
 protected:
  // Returns void because the ASSERT macros can only be used in such functions. A test that needs
  // the line as it was found opens the device itself instead, since this helper already applies
  // settings.
  void OpenDevice(uint32_t baud = 9600) {
    SystemError error = SystemError::Errno(EINVAL);  // anything but none
    device = TermiosDevice::Open(tty, "/dev/ttyUSB0", error);
    ASSERT_NE(device, nullptr) << error;
    ASSERT_TRUE(device->SetSettings(Line8N1(baud)));
  }
  void SetTimeouts(const Timeouts& timeouts) { ASSERT_TRUE(device->SetTimeouts(timeouts)); }
  uint64_t ElapsedUs() const { return clock.NowUs() - startUs; }
  void MarkStart() { startUs = clock.NowUs(); }

  VirtualClock clock{1000};
  FakeTtyIo tty{clock};
  std::unique_ptr<TermiosDevice> device;
  uint64_t startUs = clock.NowUs();
};

// --- Opening ---------------------------------------------------------------

struct OpenFailure {
  const char* what;
  // Runs on a fresh fake before the open, to set up the one condition that makes it fail.
  std::function<void(FakeTtyIo&)> arrange;
  int expectedError;
};

// GoogleTest finds this overload by the argument's type and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.what; }

class OpenFailureTest : public ::testing::TestWithParam<OpenFailure> {};

// The error starts as none, so a match proves that Open filled it in. The last check matters most
// where the descriptor was already open when the failure showed, as with a file that is not a
// terminal: it must be closed again.
TEST_P(OpenFailureTest, ReportsTheReasonAndLeavesNothingOpen) {
  VirtualClock clock;
  FakeTtyIo tty(clock);
  GetParam().arrange(tty);
  SystemError error;
  auto device = TermiosDevice::Open(tty, "/dev/ttyUSB0", error);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(error, SystemError::Errno(GetParam().expectedError))
      << "expected " << strerror(GetParam().expectedError) << ", got " << error;
  EXPECT_FALSE(tty.isOpen);
}

INSTANTIATE_TEST_SUITE_P(
    Open, OpenFailureTest,
    ::testing::Values(
        OpenFailure{"Missing", [](FakeTtyIo& t) { t.openError = ENOENT; }, ENOENT},
        OpenFailure{"NoPermission", [](FakeTtyIo& t) { t.openError = EACCES; }, EACCES},
        OpenFailure{"InUseByAnExclusiveOpener", [](FakeTtyIo& t) { t.openError = EBUSY; }, EBUSY},
        OpenFailure{"LockedByAnotherProgram", [](FakeTtyIo& t) { t.lockedElsewhere = true; },
                    EBUSY},
        OpenFailure{"NotATerminal", [](FakeTtyIo& t) { t.notATty = true; }, ENOTTY}),
    [](const auto& info) { return std::string(info.param.what); });

// The error starts as EINVAL, so the comparison with an empty SystemError shows that a successful
// open clears it.
TEST_F(DeviceTest, OpensExclusivelyWithoutBecomingTheControllingTerminal) {
  SystemError error = SystemError::Errno(EINVAL);  // anything but none
  device = TermiosDevice::Open(tty, "/dev/ttyUSB0", error);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(error, SystemError{});
  EXPECT_EQ(tty.openPath, "/dev/ttyUSB0");
  EXPECT_EQ(tty.openFlags & O_ACCMODE, O_RDWR);
  // Without this flag a session leader that has no controlling terminal could get the serial line
  // as one, and with it the signals that come from that terminal.
  EXPECT_TRUE(tty.openFlags & O_NOCTTY);
  // Without this flag the open of a real serial port can block until the carrier line is raised.
  EXPECT_TRUE(tty.openFlags & O_NONBLOCK);
  EXPECT_TRUE(tty.exclusive);
  EXPECT_TRUE(tty.locked);
}

// A pseudo-terminal has no DTR or RTS, so a failure to raise them must not fail the open. Where
// they exist, both are raised and no other line is.
TEST_F(DeviceTest, ModemLinesAreRaisedWhereTheDeviceHasThemAndOptionalElsewhere) {
  for (bool hasLines : {false, true}) {
    SCOPED_TRACE(hasLines ? "serial adapter" : "pty");
    FakeTtyIo line(clock);
    line.modemLines = hasLines;
    SystemError error = SystemError::Errno(EINVAL);  // anything but none
    auto opened = TermiosDevice::Open(line, "/dev/pts/3", error);
    ASSERT_NE(opened, nullptr) << error;
    EXPECT_EQ(line.raisedLines, hasLines ? (TIOCM_DTR | TIOCM_RTS) : 0);
  }
}

// The settings applied here differ from those found at open, which are 38400 baud and cooked mode,
// so equality at the end shows a real restore and not a line that was never changed.
TEST_F(DeviceTest, CloseRestoresTheSettingsFoundAtOpen) {
  OpenDevice(56000);
  device.reset();
  EXPECT_FALSE(tty.isOpen);
  EXPECT_FALSE(tty.exclusive);
  EXPECT_EQ(tty.attributes.c_cflag, tty.initial.c_cflag);
  EXPECT_EQ(tty.attributes.c_lflag, tty.initial.c_lflag);
  EXPECT_EQ(tty.attributes.c_ospeed, tty.initial.c_ospeed);
}

// --- Line settings ---------------------------------------------------------

TEST_F(DeviceTest, SettingsMakeARawLineAtAnyRate) {
  struct Case {
    LineSettings settings;
    tcflag_t size;
  };
  LineSettings sevenEvenTwo = Line8N1(115200);
  sevenEvenTwo.byteSize = 7;
  sevenEvenTwo.parity = Parity::Even;
  sevenEvenTwo.stopBits = StopBits::Two;
  sevenEvenTwo.parityCheck = true;
  LineSettings odd = Line8N1(19200);
  odd.parity = Parity::Odd;
  const Case cases[] = {{Line8N1(9600), CS8}, {Line8N1(56000), CS8}, {sevenEvenTwo, CS7},
                        {odd, CS8}};
  OpenDevice();
  // The cases share one device, so each must also undo the one before: after seven bits, even
  // parity and two stop bits, the odd parity case has to go back to CS8 and clear CSTOPB.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.baudRate);
    ASSERT_TRUE(device->SetSettings(c.settings));
    const termios2& t = tty.attributes;
    // With BOTHER the speed fields hold the rate as a plain number. That is how 56000 is set, a
    // rate for which Linux has no Bnnn code.
    EXPECT_EQ(t.c_cflag & CBAUD, tcflag_t{BOTHER});
    EXPECT_EQ(t.c_cflag & CIBAUD, 0u) << "input speed must follow the output speed";
    EXPECT_EQ(t.c_ospeed, c.settings.baudRate);
    EXPECT_EQ(t.c_ispeed, c.settings.baudRate);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size);
    EXPECT_EQ((t.c_cflag & PARENB) != 0, c.settings.parity != Parity::None);
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.settings.parity == Parity::Odd);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.settings.stopBits == StopBits::Two);
    // CREAD turns the receiver on, and CLOCAL makes the driver ignore the carrier line, which a
    // cable may leave unconnected.
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), tcflag_t{CREAD | CLOCAL});
    EXPECT_EQ((t.c_iflag & INPCK) != 0, c.settings.parityCheck);
    // Each of these would change binary data: ICRNL turns 0x0D into 0x0A, IXON takes 0x11 and 0x13
    // as flow control, and ISTRIP cuts the eighth bit.
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    // With both at zero a read returns at once with whatever is there, so the driver adds no
    // time-out of its own to those of the device.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);

    LineSettings read;
    ASSERT_TRUE(device->GetSettings(read));
    EXPECT_EQ(read.baudRate, c.settings.baudRate);
    EXPECT_EQ(read.byteSize, c.settings.byteSize);
    EXPECT_EQ(read.parity, c.settings.parity);
    EXPECT_EQ(read.stopBits, c.settings.stopBits);
    EXPECT_TRUE(read.binary);
    EXPECT_EQ(read.parityCheck, c.settings.parityCheck);
    EXPECT_EQ(read.abortOnError, c.settings.abortOnError);
  }
}

// Open alone leaves the line mode as found; it is SetSettings that makes it raw.
TEST_F(DeviceTest, SettingsAreReadAsTheDriverHasThem) {
  SystemError error = SystemError::Errno(EINVAL);  // anything but none
  device = TermiosDevice::Open(tty, "/dev/ttyUSB0", error);
  ASSERT_NE(device, nullptr);
  LineSettings read;
  ASSERT_TRUE(device->GetSettings(read));
  EXPECT_EQ(read.baudRate, 38400u);  // a Bnnn code, not BOTHER
  EXPECT_FALSE(read.binary);         // a fresh tty is cooked
}

TEST_F(DeviceTest, SettingsTheLineCannotTakeAreRefused) {
  OpenDevice();
  LineSettings text = Line8N1(9600);
  text.binary = false;
  LineSettings noRate = Line8N1(0);
  LineSettings nineBits = Line8N1(9600);
  nineBits.byteSize = 9;
  for (const LineSettings& bad : {text, noRate, nineBits}) {
    EXPECT_FALSE(device->SetSettings(bad));
    EXPECT_EQ(device->LastError(), SystemError::Errno(EINVAL));
    // Still the rate from OpenDevice: a refused setting, such as the zero rate, must not reach the
    // driver.
    EXPECT_EQ(tty.attributes.c_ospeed, 9600u);
  }
}

// --- Queues and break ------------------------------------------------------

TEST_F(DeviceTest, ClearErrorReportsBothQueueCounts) {
  OpenDevice();
  // A stuck line keeps the written bytes in the output queue, where they can be counted.
  tty.stuck = true;
  tty.Arrive(clock.NowUs(), 3);
  // Five bytes that the driver holds.
  ASSERT_EQ(tty.Write(FakeTtyIo::kFd, "abcde", 5), 5);
  QueueCounts counts;
  ASSERT_TRUE(device->ClearError(counts));
  EXPECT_EQ(counts.inQueue, 3u);
  EXPECT_EQ(counts.outQueue, 5u);
}

TEST_F(DeviceTest, PurgeFlushesTheNamedQueueOnly) {
  OpenDevice();
  const struct {
    Queue queue;
    int flush;
  } cases[] = {{Queue::Input, TCIFLUSH}, {Queue::Output, TCOFLUSH}};
  for (const auto& c : cases) {
    // Forgets flushes made by earlier calls, so the exact comparison below covers this purge
    // alone.
    tty.flushes.clear();
    ASSERT_TRUE(device->Purge(c.queue));
    EXPECT_EQ(tty.flushes, std::vector<int>{c.flush});
  }
}

TEST_F(DeviceTest, BreakStartsAndEnds) {
  OpenDevice();
  ASSERT_TRUE(device->SetBreak());
  ASSERT_TRUE(device->ClearBreak());
  EXPECT_EQ(tty.breaks, (std::vector<bool>{true, false}));
}

// --- Reading ---------------------------------------------------------------

struct Arrival {
  uint32_t atMs;  // after the read starts
  size_t bytes;   // all at once
};

struct ReadCase {
  const char* what;
  size_t count;
  Timeouts timeouts;
  std::vector<Arrival> arrivals;
  size_t expectedGot;
  uint32_t expectedReturnMs;  // after the read starts
};

// The total time-out is the multiplier times the byte count plus the constant: 5 bytes with 10 and
// 20 give 70 ms. With multiplier and constant both zero there is no total.
Timeouts ReadTimeouts(uint32_t interval, uint32_t multiplier, uint32_t constant) {
  Timeouts t;
  t.readInterval = interval;
  t.readTotalMultiplier = multiplier;
  t.readTotalConstant = constant;
  return t;
}

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

class ReadTimingTest : public DeviceTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTimingTest, EndsWhenTheCountCameOrATimeOutPassed) {
  const ReadCase& c = GetParam();
  OpenDevice();
  SetTimeouts(c.timeouts);
  MarkStart();
  // Arrivals are scripted ahead because Read blocks this thread; they take effect as the virtual
  // time reaches them.
  for (const Arrival& a : c.arrivals) tty.Arrive(startUs + a.atMs * kUsPerMs, a.bytes);
  // One byte more than asked for, filled with a marker, shows whether Read writes past the count.
  std::vector<uint8_t> buffer(c.count + 1, 0xEE);
  size_t got = 99;
  // Running out of time is not an error: Read returns true and the count tells how much came.
  ASSERT_TRUE(device->Read(buffer.data(), c.count, got));
  EXPECT_EQ(got, c.expectedGot);
  EXPECT_EQ(ElapsedUs(), c.expectedReturnMs * kUsPerMs)
      << "expected the read to end after " << c.expectedReturnMs << " ms, got "
      << ElapsedUs() / double(kUsPerMs);
  for (size_t i = 0; i < got; ++i) EXPECT_NE(buffer[i], 0xEE);
  EXPECT_EQ(buffer[c.count], 0xEE) << "wrote past the count";
}

// The interval runs from the latest byte, never from the start. Bytes at 100 and 110 ms end a
// short read at 110 + 30 = 140. After a byte at 10 ms the limit is 40, so one at 39 is in time and
// one at 41 is not. A byte at 2990 would allow waiting until 3020, but the total cuts that to
// 3000.
INSTANTIATE_TEST_SUITE_P(
    Read, ReadTimingTest,
    ::testing::Values(
        ReadCase{"SilentLineWaitsTheWholeTotal", 1, ReadTimeouts(30, 0, 3000), {}, 0, 3000},
        ReadCase{"TotalScalesWithTheCount", 5, ReadTimeouts(0, 10, 20), {}, 0, 70},
        ReadCase{"FullCountReturnsAtTheLastByte", 12, ReadTimeouts(30, 0, 3000),
                 {{100, 7}, {120, 5}}, 12, 120},
        ReadCase{"ShortReadEndsOneIntervalAfterTheLastByte", 12, ReadTimeouts(30, 0, 3000),
                 {{100, 3}, {110, 2}}, 5, 140},
        ReadCase{"NoIntervalBeforeTheFirstByte", 2, ReadTimeouts(30, 0, 3000),
                 {{2900, 1}, {2920, 1}}, 2, 2920},
        ReadCase{"GapJustInsideTheInterval", 4, ReadTimeouts(30, 0, 3000), {{10, 2}, {39, 2}}, 4,
                 39},
        ReadCase{"GapOfTheIntervalEndsTheRead", 4, ReadTimeouts(30, 0, 3000), {{10, 2}, {41, 2}},
                 2, 40},
        ReadCase{"NeverPastTheTotal", 3, ReadTimeouts(30, 0, 3000), {{2990, 1}, {3010, 1}}, 1,
                 3000},
        ReadCase{"WithoutATotalTheFirstByteIsAwaited", 2, ReadTimeouts(30, 0, 0), {{10000, 1}},
                 1, 10030},
        ReadCase{"ZeroBytesReturnAtOnce", 0, ReadTimeouts(30, 0, 3000), {{5, 1}}, 0, 0}),
    [](const auto& info) { return std::string(info.param.what); });

// What a front end's host does with a wake-up.
class CountingHost final : public WaitHost {
 public:
  explicit CountingHost(bool stop) : stop(stop) {}
  bool Woken() override {
    ++calls;
    return stop;
  }
  bool stop;
  int calls = 0;
};

// A quiet read is one sleep to its deadline; a wake-up ends that sleep where
// it comes, and only a stop ends the read there.
TEST_F(DeviceTest, AQuietReadSleepsOnceAndAWakeUpEndsItOnlyByAStop) {
  const struct {
    const char* what;
    uint64_t wakeAtMs;  // 0: none
    bool stop;
    uint64_t endMs;
    // A repaint at 400 ms splits the 1000 ms wait into sleeps of 400 and 600, so the longest is
    // 600. A stop leaves only the first 400.
    uint64_t longestSleepMs;
  } cases[] = {
      {"no wake-up", 0, false, 1000, 1000},
      {"a stop at 400 ms", 400, true, 400, 400},
      {"a repaint at 400 ms", 400, false, 1000, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTtyIo line(clock);
    SystemError error;
    auto port = TermiosDevice::Open(line, "/dev/ttyUSB0", error);
    ASSERT_NE(port, nullptr);
    CountingHost host(c.stop);
    clock.SetHost(&host);
    Timeouts t = ReadTimeouts(30, 0, 1000);
    ASSERT_TRUE(port->SetTimeouts(t));
    MarkStart();
    if (c.wakeAtMs != 0) clock.WakeAtUs(startUs + c.wakeAtMs * kUsPerMs);
    uint8_t byte = 0;
    size_t got = 7;
    EXPECT_TRUE(port->Read(&byte, 1, got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(ElapsedUs(), c.endMs * kUsPerMs);
    EXPECT_EQ(line.longestQuietUs, c.longestSleepMs * kUsPerMs);
    EXPECT_EQ(host.calls, c.wakeAtMs != 0 ? 1 : 0);
    EXPECT_EQ(clock.Stopping(), c.stop);
    // The host is a local of this round while the clock is shared, so it must be detached before
    // it goes. Resume then clears the stop, which would otherwise carry over into the next case.
    clock.SetHost(nullptr);
    clock.Resume();
  }
}

// --- Writing ---------------------------------------------------------------

Timeouts WriteTimeouts(uint32_t multiplier, uint32_t constant) {
  Timeouts t;
  t.writeTotalMultiplier = multiplier;
  t.writeTotalConstant = constant;
  return t;
}

// Write must wait for the line and not just for the driver to accept the bytes. With 300 bytes and
// room for 16, it also has to continue after partial writes. The time-outs are far from reached: 8
// bytes at 9600 baud need about 8.3 ms of the 400 allowed.
TEST_F(DeviceTest, WriteReturnsOnceTheBytesHaveLeftTheDriver) {
  const struct {
    uint32_t baud;
    size_t count;
    size_t driverCapacity;  // smaller than the count: partial writes
  } cases[] = {{9600, 8, 4096}, {38400, 257, 4096}, {115200, 300, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baud);
    FakeTtyIo line(clock);
    line.driverCapacity = c.driverCapacity;
    SystemError error;
    auto port = TermiosDevice::Open(line, "/dev/ttyUSB0", error);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->SetSettings(Line8N1(c.baud)));
    ASSERT_TRUE(port->SetTimeouts(WriteTimeouts(50, 0)));
    std::vector<uint8_t> data(c.count);
    for (size_t i = 0; i < c.count; ++i) data[i] = static_cast<uint8_t>(i * 7);
    MarkStart();
    size_t written = 0;
    ASSERT_TRUE(port->Write(data.data(), data.size(), written));
    EXPECT_EQ(written, c.count);
    ASSERT_EQ(line.LineBytes(), data);
    int queued = -1;
    line.OutputQueue(FakeTtyIo::kFd, queued);
    EXPECT_EQ(queued, 0);
    // Back soon after the last byte left: no more than a millisecond later.
    const uint64_t lastLeftUs = line.line.back().atUs - startUs;
    EXPECT_GE(ElapsedUs(), lastLeftUs);
    EXPECT_LE(ElapsedUs(), lastLeftUs + kUsPerMs);
  }
}

// A purge of the output queue drops whatever the driver still holds, so the byte survives only
// because Write waited until it had left.
TEST_F(DeviceTest, AcknowledgementSurvivesTheDiscardThatFollowsIt) {
  OpenDevice(9600);
  SetTimeouts(WriteTimeouts(50, 0));
  const uint8_t ack = 0xD2;
  size_t written = 0;
  ASSERT_TRUE(device->Write(&ack, 1, written));
  ASSERT_TRUE(device->Purge(Queue::Output));
  EXPECT_EQ(tty.LineBytes(), std::vector<uint8_t>{ack});
}

TEST_F(DeviceTest, WriteTimeOutReportsHowManyBytesLeft) {
  const struct {
    const char* what;
    bool stuck;
    size_t capacity;
    uint32_t multiplier;
    size_t count;
    // Counts bytes that left the line, not those the driver took. At 20 ms, 19 bytes have gone
    // (19.8 ms) and the twentieth would need 20.8. The full driver accepts two bytes, but none
    // leaves, so the result is 0.
    size_t expectedWritten;
    uint32_t expectedMs;
  } cases[] = {
      {"held by flow control", true, 4096, 50, 4, 0, 200},
      {"slower than the time-out", false, 4096, 1, 20, 19, 20},  // 9600 bit/s: 1.04 ms a byte
      {"driver full", true, 2, 50, 4, 0, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTtyIo line(clock);
    line.stuck = c.stuck;
    line.driverCapacity = c.capacity;
    SystemError error;
    auto port = TermiosDevice::Open(line, "/dev/ttyUSB0", error);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->SetSettings(Line8N1(9600)));
    ASSERT_TRUE(port->SetTimeouts(WriteTimeouts(c.multiplier, 0)));
    std::vector<uint8_t> data(c.count, 0x55);
    MarkStart();
    size_t written = 99;
    EXPECT_TRUE(port->Write(data.data(), data.size(), written));
    EXPECT_EQ(written, c.expectedWritten);
    // Dividing down to whole milliseconds leaves room for an overshoot of less than one.
    EXPECT_EQ(ElapsedUs() / kUsPerMs, c.expectedMs);
    // What did not leave in time is discarded, so it cannot leave later in
    // the middle of the next exchange.
    line.stuck = false;
    clock.AdvanceUs(1'000'000);
    int queued = -1;
    line.OutputQueue(FakeTtyIo::kFd, queued);
    EXPECT_EQ(queued, 0);
    EXPECT_EQ(line.LineBytes().size(), c.expectedWritten);
  }
}

// --- A device that goes away -------------------------------------------------

TEST_F(DeviceTest, VanishedDeviceFailsInsteadOfWaiting) {
  const struct {
    const char* what;
    std::function<bool(TermiosDevice&)> call;
  } cases[] = {
      {"read without a total time-out",
       [](TermiosDevice& d) {
         uint8_t buffer[4];
         size_t got = 0;
         // No total, and the interval does not start before a first byte, so on this silent line
         // only the loss of the device can end the read.
         d.SetTimeouts(ReadTimeouts(30, 0, 0));
         return d.Read(buffer, sizeof buffer, got);
       }},
      {"write waiting for a held line",
       [](TermiosDevice& d) {
         const uint8_t byte = 0x7F;
         size_t written = 0;
         // Without a limit the write cannot end as a time-out, which would return true.
         d.SetTimeouts(WriteTimeouts(0, 0));
         return d.Write(&byte, 1, written);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTtyIo line(clock);
    line.stuck = true;
    SystemError error;
    auto port = TermiosDevice::Open(line, "/dev/ttyUSB0", error);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->SetSettings(Line8N1(9600)));
    MarkStart();
    line.VanishAt(startUs + 500 * kUsPerMs);
    EXPECT_FALSE(c.call(*port));
    EXPECT_EQ(port->LastError(), SystemError::Errno(EIO));
    EXPECT_EQ(ElapsedUs(), 500 * kUsPerMs) << "the wait ends when the device goes";
  }
}

}  // namespace

namespace {

// The millisecond count passes the 32-bit limit during the read. A deadline of start + 3000 wraps
// to 1999, so a plain "now is past the deadline" test would end the wait at once; elapsed time has
// to be taken as a wrapping difference.
TEST(TermiosDeviceClockWrap, TimeOutsLastTheirLengthAcrossTheWrap) {
  VirtualClock clock(UINT32_MAX - 1000);  // wraps 1 s into the waits
  FakeTtyIo tty(clock);
  tty.stuck = true;
  SystemError error;
  auto device = TermiosDevice::Open(tty, "/dev/ttyUSB0", error);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->SetSettings(Line8N1(9600)));
  Timeouts timeouts;
  timeouts.readInterval = 30;
  timeouts.readTotalConstant = 3000;
  timeouts.writeTotalMultiplier = 50;
  ASSERT_TRUE(device->SetTimeouts(timeouts));

  uint64_t start = clock.NowUs();
  uint8_t buffer[2];
  size_t got = 9;
  ASSERT_TRUE(device->Read(buffer, sizeof buffer, got));
  EXPECT_EQ(got, 0u);
  EXPECT_EQ((clock.NowUs() - start) / kUsPerMs, 3000u);

  // The read took 3 s, so this wait starts after the wrap. Two bytes at 50 ms each give the 100 ms
  // expected below.
  start = clock.NowUs();
  size_t written = 9;
  ASSERT_TRUE(device->Write(buffer, sizeof buffer, written));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ((clock.NowUs() - start) / kUsPerMs, 100u);
}

}  // namespace
