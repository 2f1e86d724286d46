// SPDX-License-Identifier: GPL-2.0-or-later
// The serial device against what USB-serial adapters do that a pty never
// shows: each test applies the adapter profile that shows its fault.
#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "link/clock.h"
#include "link/packet_link.h"
#include "link/protocol.h"
#include "platform/posix_serial_backend.h"
#include "platform/termios_device.h"
#include "tests/platform/fake_tty_io.h"
#include "tests/support/virtual_clock.h"

namespace {

constexpr uint64_t kUs = 1000;  // per millisecond

// Sets the rate alone and relies on the defaults of LineSettings for the rest of the format.
LineSettings Line8N1(uint32_t baud) {
  LineSettings settings;
  settings.baudRate = baud;
  return settings;
}

// The time allowed for a write is this value times the number of bytes. At 50 ms per byte, a block
// of 8 gets 400 ms.
Timeouts WriteTimeouts(uint32_t perByteMs) {
  Timeouts t;
  t.writeTotalMultiplier = perByteMs;
  return t;
}

// The values step by 13 and wrap at 256: 1, 14, 27 and so on. As 13 is odd, 256 bytes in a row are
// all different, so a lost or swapped byte shows in a comparison.
std::vector<uint8_t> Data(size_t count) {
  std::vector<uint8_t> data(count);
  for (size_t i = 0; i < count; ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);
  return data;
}

// Use comes before OpenDevice, so that the device meets the adapter's behaviour from its first
// call. The members are destroyed in reverse order, which lets a device still open close itself
// while the tty and the clock exist.
class AdapterTest : public ::testing::Test {
 protected:
  void Use(const AdapterProfile& profile) { profile.apply(tty); }
  // A failed ASSERT in here ends this helper but not the test that called it. The 50 ms per byte
  // set last is the write time-out the tests of this fixture start from.
  void OpenDevice(uint32_t baud = 9600) {
    SystemError error = SystemError::Errno(EINVAL);  // anything but none
    device = TermiosDevice::Open(tty, "/dev/ttyUSB0", error);
    ASSERT_NE(device, nullptr) << error;
    ASSERT_TRUE(device->SetSettings(Line8N1(baud)));
    ASSERT_TRUE(device->SetTimeouts(WriteTimeouts(50)));
  }
  void WriteAll(const std::vector<uint8_t>& data) {
    size_t written = 0;
    ASSERT_TRUE(device->Write(data.data(), data.size(), written));
    ASSERT_EQ(written, data.size());
  }
  uint64_t SinceUs(uint64_t startUs) const { return clock.NowUs() - startUs; }

  VirtualClock clock{1000};
  FakeTtyIo tty{clock};
  std::unique_ptr<TermiosDevice> device;
};

// --- Flow control left by another program --------------------------------------

TEST_F(AdapterTest, LeftoverHardwareFlowControlIsOffWhileOpenAndBackAfterClose) {
  Use(LeftoverRtsCts());
  OpenDevice();
  EXPECT_EQ(tty.attributes.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(tty.attributes.c_iflag & (IXON | IXOFF | IXANY), 0u);
  const std::vector<uint8_t> block = Data(8);
  WriteAll(block);
  EXPECT_EQ(tty.LineBytes(), block) << "CTS is low: with CRTSCTS nothing would leave";

  const uint64_t closing = clock.NowUs();
  // Destroying the device is what closes it. This has to put back the flags found at the open,
  // including the flow control that was switched off meanwhile, because the next program to use
  // the port may depend on them.
  device.reset();
  EXPECT_FALSE(tty.isOpen);
  EXPECT_EQ(tty.attributes.c_cflag, tty.initial.c_cflag) << "the settings found are restored";
  EXPECT_EQ(tty.attributes.c_iflag, tty.initial.c_iflag);
  EXPECT_LE(SinceUs(closing), uint64_t{TermiosDevice::kCloseLimitMs} * kUs);
}

// --- Closing never hangs ----------------------------------------------------------

TEST_F(AdapterTest, CloseOnAStalledQueueReturnsWithinItsLimit) {
  Use(StalledQueue());
  OpenDevice();
  const std::vector<uint8_t> block = Data(40);
  size_t written = 0;
  // Just the return value is checked, not how many of the 40 bytes were taken, so WriteAll with
  // its demand for a full count would not do here.
  ASSERT_TRUE(device->Write(block.data(), block.size(), written));
  const uint64_t closing = clock.NowUs();
  device.reset();
  EXPECT_FALSE(tty.isOpen);
  EXPECT_TRUE(tty.closedInBackground);
  // The close may use its own limit plus 50 ms of margin, although the queue would not empty
  // however long it waited.
  EXPECT_LE(SinceUs(closing), (uint64_t{TermiosDevice::kCloseLimitMs} + 50) * kUs)
      << "expected the close within its limit, got " << SinceUs(closing) / kUs << " ms";
}

// --- Rates the chips make -----------------------------------------------------------

struct RateCase {
  // One rate asked of one chip. The profile is kept as a function and is built when the test runs.
  const char* what;
  AdapterProfile (*profile)();
  uint32_t asked;
  bool accepted;
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.what; }

class RateReadBackTest : public AdapterTest, public ::testing::WithParamInterface<RateCase> {};

// The device has to find out what rate the driver really set and treat one too far from the
// request as a refusal. The line must then be back at 9600, both in the driver and in what
// GetSettings reports, so the caller can carry on at the old speed.
TEST_P(RateReadBackTest, ARateTheChipCannotMakeIsAFailedChange) {
  Use(GetParam().profile());
  OpenDevice(9600);
  const bool changed = device->SetSettings(Line8N1(GetParam().asked));
  EXPECT_EQ(changed, GetParam().accepted);
  if (!changed) {
    EXPECT_EQ(device->LastError(), SystemError::Errno(EINVAL));
    EXPECT_EQ(tty.lineRate, 9600u) << "the line goes back to the rate before";
    LineSettings read;
    ASSERT_TRUE(device->GetSettings(read));
    EXPECT_EQ(read.baudRate, 9600u);
  }
}

// Accepted does not mean exact: a chip may make a rate slightly off, and the change still counts
// while it is close enough. The refused rows are rates for which the chip ends up too far away.
INSTANTIATE_TEST_SUITE_P(
    Chips, RateReadBackTest,
    ::testing::Values(RateCase{"FtdiMakes57600", Ftdi, 57600, true},
                      RateCase{"FtdiFallsBackTo9600", Ftdi, 40, false},
                      RateCase{"Pl2303Makes57600Exactly", Pl2303, 57600, true},
                      RateCase{"Pl2303WritesBackItsDivisor", Pl2303, 500000, true},
                      RateCase{"Ch340Makes57600", Ch340, 57600, true},
                      RateCase{"Cp210xMakes115200", Cp210x, 115200, true},
                      RateCase{"Cp210xNearestIsTooFar", Cp210x, 45000, false}),
    [](const auto& info) { return std::string(info.param.what); });

// Every speed code's host rate, as each chip makes it, within what the
// camera's UART tolerates of its own rate (code 4: 57600).
TEST(HostRates, EveryChipMakesEveryCodeCloseToTheCameraRate) {
  for (AdapterProfile (*profile)() : {Ftdi, Pl2303, Ch340, Cp210x}) {
    VirtualClock clock;
    FakeTtyIo tty(clock);
    const AdapterProfile chip = profile();
    chip.apply(tty);
    for (int code = protocol::kMinSpeedCode; code <= protocol::kMaxSpeedCode; ++code) {
      const uint32_t made = tty.makeRate(protocol::kHostBaud[code]);
      const uint32_t camera = protocol::kCameraBaud[code];
      // The distance is taken from the camera's rate and not from the rate asked of the chip,
      // since the two ends have to understand each other. A chip making 57000 against a camera at
      // 57600 would be off by 600 / 57600, about 1 percent.
      const double off = std::abs(double(made) - camera) / camera;
      EXPECT_LE(off, TermiosDevice::kRateTolerancePercent / 100.0)
          << chip.name << " code " << code << ": expected near " << camera << ", got " << made;
    }
  }
}

// --- The FIFO outside the queue count ---------------------------------------------------

struct AfterWrite {
  // The step taken right after the write. It gets the owning pointer by reference so that the
  // close case can destroy the device.
  const char* what;
  std::function<void(std::unique_ptr<TermiosDevice>&)> act;
};

void PrintTo(const AfterWrite& c, std::ostream* os) { *os << c.what; }

class FifoTest : public AdapterTest, public ::testing::WithParamInterface<AfterWrite> {};

// These adapters hold bytes that the driver's queue count no longer includes, so an empty queue
// does not mean the line is idle. A new speed, a break or a close at that point would spoil the
// bytes still inside, which the fake collects in garbled.
TEST_P(FifoTest, ASettingsChangeRightAfterAWriteWaitsForTheLastByte) {
  for (AdapterProfile (*profile)() : {Ftdi, Pl2303, Cp210x}) {
    VirtualClock local;
    FakeTtyIo line(local);
    const AdapterProfile chip = profile();
    chip.apply(line);
    line.breakError = 0;  // a break this chip can send
    SystemError error;
    std::unique_ptr<TermiosDevice> port = TermiosDevice::Open(line, "/dev/ttyUSB0", error);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->SetSettings(Line8N1(38400)));
    ASSERT_TRUE(port->SetTimeouts(WriteTimeouts(50)));
    const std::vector<uint8_t> packet = Data(257);
    size_t written = 0;
    // Taken before the write, so the bound below covers write and step together. 257 bytes at
    // 38400 baud need 66.9 ms; with one more byte and 1 ms of slack the limit is about 68.2 ms.
    // Waiting much longer than the line needs fails as well.
    const uint64_t start = local.NowUs();
    ASSERT_TRUE(port->Write(packet.data(), packet.size(), written));
    GetParam().act(port);
    EXPECT_TRUE(line.garbled.empty()) << chip.name << ": " << line.garbled.size()
                                      << " bytes were still in the FIFO";
    EXPECT_EQ(line.LineBytes(), packet) << chip.name;
    // No longer than the packet's line time from the write's start, plus a byte.
    EXPECT_LE(local.NowUs() - start, (257 + 1) * 10'000'000ULL / 38400 + kUs) << chip.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, FifoTest,
    ::testing::Values(
        AfterWrite{"SpeedChange",
                   [](std::unique_ptr<TermiosDevice>& d) { ASSERT_TRUE(d->SetSettings(Line8N1(9600))); }},
        AfterWrite{"Break", [](std::unique_ptr<TermiosDevice>& d) { ASSERT_TRUE(d->SetBreak()); }},
        AfterWrite{"Close", [](std::unique_ptr<TermiosDevice>& d) { d.reset(); }}),
    [](const auto& info) { return std::string(info.param.what); });

// --- Breaks ------------------------------------------------------------------------------

TEST_F(AdapterTest, ABreakTheDriverRefusesIsReported) {
  // Three different reasons a driver may give. Each has to come out of LastError unchanged, and
  // ending a break that was refused must fail too.
  for (int refusal : {ENOTTY, EINVAL, EIO}) {
    SCOPED_TRACE(refusal);
    FakeTtyIo line(clock);
    Pl2303().apply(line);
    // Set after the profile is applied, so that the profile cannot replace it.
    line.breakError = refusal;
    SystemError error;
    auto port = TermiosDevice::Open(line, "/dev/ttyUSB0", error);
    ASSERT_NE(port, nullptr);
    EXPECT_FALSE(port->SetBreak());
    EXPECT_EQ(port->LastError(), SystemError::Errno(refusal));
    EXPECT_FALSE(port->ClearBreak());
  }
}

// This adapter spends 200 ms inside the calls themselves. Such slowness must not be taken for a
// failure: both calls succeed, and the driver sees one start and one end.
TEST_F(AdapterTest, ASimulatedBreakThatBlocksItsLengthStillCounts) {
  Use(Ch340());
  OpenDevice();
  const uint64_t start = clock.NowUs();
  EXPECT_TRUE(device->SetBreak());
  EXPECT_TRUE(device->ClearBreak());
  EXPECT_EQ(tty.breaks, (std::vector<bool>{true, false}));
  EXPECT_EQ(SinceUs(start), 200 * kUs);
}

// --- Latency -------------------------------------------------------------------------------

TEST_F(AdapterTest, LowLatencyIsAskedAtOpenAndGivenBackAtClose) {
  // setError is what the driver answers to the request for low latency, 0 meaning that it agrees.
  // The byte then reaches the reader 1 ms after its arrival; if refused, the adapter's usual 16 ms
  // remain and the port works all the same.
  const struct {
    const char* what;
    int setError;
    uint64_t expectedWaitUs;  // from the byte's arrival to the read's return
  } cases[] = {{"allowed", 0, 1 * kUs}, {"refused", EPERM, 16 * kUs}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTtyIo line(clock);
    Ftdi().apply(line);
    line.serialInfoSetError = c.setError;
    // Read after the profile is applied and before the open, so these are the flags the close must
    // leave behind, whether or not the open managed to change them.
    const int flagsBefore = line.serialFlags;
    SystemError error;
    auto port = TermiosDevice::Open(line, "/dev/ttyUSB0", error);
    ASSERT_NE(port, nullptr) << "a refusal must not stop the open";
    ASSERT_TRUE(port->SetSettings(Line8N1(38400)));
    Timeouts t;
    t.readInterval = 30;
    t.readTotalConstant = 3000;
    ASSERT_TRUE(port->SetTimeouts(t));
    // The byte comes 40 ms into the read, so the reader is already waiting for it. The total
    // time-out of 3000 ms is far longer than either expected wait and cannot end the read early.
    const uint64_t arrives = clock.NowUs() + 40 * kUs;
    line.Arrive(arrives, std::vector<uint8_t>{0xD1});
    uint8_t byte = 0;
    size_t got = 0;
    ASSERT_TRUE(port->Read(&byte, 1, got));
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(clock.NowUs() - arrives, c.expectedWaitUs);
    port.reset();
    EXPECT_EQ(line.serialFlags, flagsBefore);
  }
}

TEST_F(AdapterTest, ADriverWithoutSerialInfoOpensAsBefore) {
  tty.serialInfo = false;  // a pty, and many drivers
  OpenDevice();
  // If the driver cannot report its serial info there are no flags to change or give back, so no
  // attempt to set them may follow.
  EXPECT_EQ(tty.serialSets, 0);
}

// --- Line error counts ------------------------------------------------------------------

TEST_F(AdapterTest, LineErrorsAreCountedFromTheOpen) {
  Use(Ftdi());
  // The driver's counters run on across opens, so the device has to remember where they stood and
  // report the difference: 45 frame errors less the 40 found give 5, and the 2 old overruns give
  // 0.
  tty.icount.frame = 40;  // from before this program
  tty.icount.overrun = 2;
  OpenDevice();
  tty.icount.frame += 5;
  tty.icount.parity += 1;
  QueueCounts counts;
  ASSERT_TRUE(device->ClearError(counts));
  LineErrorCounts errors;
  ASSERT_TRUE(device->GetLineErrors(errors));
  EXPECT_EQ(errors.frame, 5u);
  EXPECT_EQ(errors.overrun, 0u);
  EXPECT_EQ(errors.parity, 1u);
}

// ClearError still succeeds without the counters; just GetLineErrors says that it has nothing to
// give, so a caller can tell this from a line with zero errors.
TEST_F(AdapterTest, ADriverWithoutErrorCountsReportsNone) {
  OpenDevice();
  QueueCounts counts;
  ASSERT_TRUE(device->ClearError(counts));
  LineErrorCounts errors;
  EXPECT_FALSE(device->GetLineErrors(errors));
}

// --- The link on a line whose bytes cannot leave ------------------------------------------

TEST(LinkOnAStalledAdapter, AnAcknowledgementThatCannotLeaveIsNoSuccess) {
  // Runs the real link, backend and device together on the fake tty, to see that a stall at the
  // bottom reaches the top as a result.
  VirtualClock clock;
  FakeTtyIo tty(clock);
  StalledQueue().apply(tty);
  PortSystem system;
  // Port 1 is tied to the device path through this variable; other names are answered as unset.
  system.getEnv = [](const std::string& name) -> std::optional<std::string> {
    if (name == "JT605FW_COM1") return std::string("/dev/ttyUSB0");
    return std::nullopt;
  };
  PosixSerialBackend backend(tty, system);
  PacketLink link(backend);
  ASSERT_EQ(link.OpenPort(1), LinkResult::Ok);
  // The driver may well accept the byte into its queue. The link must report success just when it
  // has left, or the caller would believe the camera had been answered.
  EXPECT_EQ(link.SendControlByte(protocol::kPacketOk), LinkResult::NoResponse);
  const uint8_t data[256] = {};
  EXPECT_EQ(link.SendDataPacket(data, protocol::kPacketSize), LinkResult::NoResponse);
  // The close has to succeed and release the tty even with output that can never be sent.
  EXPECT_EQ(link.ClosePort(), LinkResult::Ok);
  EXPECT_FALSE(tty.isOpen);
}

}  // namespace
