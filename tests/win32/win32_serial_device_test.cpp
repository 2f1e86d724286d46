// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/clock.h"
#include "link/packet_link.h"
#include "platform/port_problem.h"
#include "platform/win32/win32_serial_backend.h"
#include "platform/win32/win32_serial_device.h"
#include "tests/support/virtual_clock.h"
#include "tests/win32/fake_comm_io.h"

namespace {

constexpr uint64_t kUsPerMs = 1000;

// The order of the members matters: they are destroyed in reverse, so the device closes through
// io, and io still has its clock, when a test ends with the port open.
class Win32DeviceTest : public ::testing::Test {
 protected:
  std::unique_ptr<Win32SerialDevice> OpenDevice() {
    // Starts from an error on purpose: the check below then shows that a successful open resets
    // it, not merely that it leaves it alone.
    SystemError error = SystemError::Windows(ERROR_INVALID_DATA);  // anything but none
    auto device = Win32SerialDevice::Open(io, L"\\\\.\\COM1", error);
    EXPECT_EQ(error, SystemError{});
    return device;
  }

  // Sets the limits for the reads that follow, in milliseconds, with a write limit of 50 ms per
  // byte. The ASSERT leaves only this helper when it fails, not the test that called it.
  void ReadTimeouts(uint32_t interval, uint32_t constant) {
    Timeouts t;
    t.readInterval = interval;
    t.readTotalConstant = constant;
    t.writeTotalMultiplier = 50;
    ASSERT_TRUE(device->SetTimeouts(t));
  }

  VirtualClock clock;
  FakeCommIo io{clock};
  std::unique_ptr<Win32SerialDevice> device;
};

TEST_F(Win32DeviceTest, OpenFailureKeepsTheSystemsReason) {
  struct Case {
    DWORD openError;
    DWORD stateError;
    PortProblem problem;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, 0, PortProblem::NoDevice},
      {ERROR_ACCESS_DENIED, 0, PortProblem::InUse},
      // Wine: a mapped COM port whose device is missing opens, then
      // GetCommState refuses with error 1.
      {0, ERROR_INVALID_FUNCTION, PortProblem::NoDevice},
  };
  for (const Case& c : cases) {
    // Every case gets a line of its own, so that no open state or error is left over from the case
    // before.
    FakeCommIo line(clock);
    line.openError = c.openError;
    line.commStateError = c.stateError;
    SystemError error;
    EXPECT_EQ(Win32SerialDevice::Open(line, L"\\\\.\\COM4", error), nullptr);
    // The open comes first: only when it succeeds (0) can the state query be the call that fails.
    // Its code must then be the one reported, and the handle that was already open must be closed
    // again.
    const DWORD expected = c.openError != 0 ? c.openError : c.stateError;
    EXPECT_EQ(error, SystemError::Windows(expected));
    EXPECT_EQ(ClassifyOpenError(error), c.problem) << error;
    EXPECT_FALSE(line.isOpen) << "no half-open port";
  }
}

TEST_F(Win32DeviceTest, OpenRaisesDtrAndRtsAndToleratesAPortWithoutModemLines) {
  device = OpenDevice();
  ASSERT_NE(device, nullptr);
  // Comparing the whole list checks the order as well, and that the open sends no other escape.
  EXPECT_EQ(io.escapes, (std::vector<DWORD>{SETDTR, SETRTS}));
}

// The port starts with the opposite of what is wanted in flow control, parity and stop bits. A
// field that SetSettings forgot would keep the old value and show up below.
TEST_F(Win32DeviceTest, SettingsAreBinary8N1WithoutFlowControlAndAbortAsAsked) {
  io.initialDcb.fOutxCtsFlow = TRUE;  // left behind by another program
  io.initialDcb.fOutxDsrFlow = TRUE;
  io.initialDcb.fOutX = TRUE;
  io.initialDcb.fInX = TRUE;
  io.initialDcb.fDtrControl = DTR_CONTROL_DISABLE;
  io.initialDcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
  io.initialDcb.Parity = EVENPARITY;
  io.initialDcb.StopBits = TWOSTOPBITS;
  device = OpenDevice();
  // Both values are set on the same open port, so the second round proves that the flag is also
  // taken back.
  for (bool abort : {true, false}) {
    LineSettings s;
    // All other members stay at their defaults, which the checks below expect to come out as 9600
    // bit/s, 8 data bits, no parity and one stop bit.
    s.abortOnError = abort;
    ASSERT_TRUE(device->SetSettings(s));
    EXPECT_EQ(io.dcb.BaudRate, 9600u);
    EXPECT_EQ(io.dcb.ByteSize, 8);
    EXPECT_EQ(io.dcb.Parity, NOPARITY);
    EXPECT_EQ(io.dcb.StopBits, ONESTOPBIT);
    EXPECT_TRUE(io.dcb.fBinary);
    EXPECT_FALSE(io.dcb.fParity);
    EXPECT_EQ(io.dcb.fAbortOnError != FALSE, abort);
    EXPECT_FALSE(io.dcb.fOutxCtsFlow);
    EXPECT_FALSE(io.dcb.fOutxDsrFlow);
    EXPECT_FALSE(io.dcb.fOutX);
    EXPECT_FALSE(io.dcb.fInX);
    EXPECT_EQ(io.dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
    EXPECT_EQ(io.dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
    LineSettings back;
    ASSERT_TRUE(device->GetSettings(back));
    EXPECT_EQ(back.abortOnError, abort);
    EXPECT_EQ(back.parity, Parity::None);
    EXPECT_EQ(back.stopBits, StopBits::One);
  }
}

TEST_F(Win32DeviceTest, RatesAsAskedAndTheCamerasRateForCode4) {
  device = OpenDevice();
  struct Case {
    uint32_t asked, line;
  };
  // Only 56000 is changed on its way to the driver: it becomes 57600, the same line rate as when
  // 57600 itself is asked for.
  for (const Case c : {Case{9600, 9600}, Case{19200, 19200}, Case{38400, 38400}, Case{56000, 57600},
                       Case{57600, 57600}, Case{115200, 115200}}) {
    LineSettings s;
    s.baudRate = c.asked;
    ASSERT_TRUE(device->SetSettings(s));
    EXPECT_EQ(io.dcb.BaudRate, c.line) << "asked " << c.asked;
  }
}

// What the port holds before the open differs from what the test sets (115200 against 9600,
// MAXDWORD against 30), so a restored value cannot be mistaken for one that was left behind.
TEST_F(Win32DeviceTest, CloseRestoresWhatOpenFound) {
  io.initialDcb.BaudRate = CBR_115200;
  io.initialDcb.fOutxCtsFlow = TRUE;
  io.initialTimeouts.ReadIntervalTimeout = MAXDWORD;
  device = OpenDevice();
  LineSettings s;
  ASSERT_TRUE(device->SetSettings(s));
  ReadTimeouts(30, 300);
  // The destructor does the closing. The fake outlives the device, so its state can still be
  // looked at afterwards.
  device.reset();
  EXPECT_FALSE(io.isOpen);
  EXPECT_EQ(io.dcb.BaudRate, static_cast<DWORD>(CBR_115200));
  EXPECT_TRUE(io.dcb.fOutxCtsFlow);
  EXPECT_EQ(io.timeouts.ReadIntervalTimeout, MAXDWORD);
  EXPECT_TRUE(io.purges.empty()) << "nothing queued is cut short at close";
}

TEST_F(Win32DeviceTest, TimeoutsComeBackAsTheLinkSetThem) {
  device = OpenDevice();
  // The last row has five different values, none of them zero, so two members mixed up on the way
  // would be noticed. The write limit must come back as set although the driver itself is not
  // given it.
  const Timeouts cases[] = {{30, 0, 300, 0, 0}, {0, 0, 0, 50, 0}, {30, 2, 150, 50, 7}};
  for (const Timeouts& t : cases) {
    ASSERT_TRUE(device->SetTimeouts(t));
    Timeouts back;
    ASSERT_TRUE(device->GetTimeouts(back));
    EXPECT_EQ(back.readInterval, t.readInterval);
    EXPECT_EQ(back.readTotalMultiplier, t.readTotalMultiplier);
    EXPECT_EQ(back.readTotalConstant, t.readTotalConstant);
    EXPECT_EQ(back.writeTotalMultiplier, t.writeTotalMultiplier);
    EXPECT_EQ(back.writeTotalConstant, t.writeTotalConstant);
  }
}

// One row of the read rules; the times count from the start of the read on the virtual clock.
struct ReadCase {
  const char* name;
  size_t asked;
  size_t arriving;  // bytes that come, one per ms from 10 ms on
  uint32_t got;
  uint32_t endMs;   // after the read started, by the interval and total rules
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of ReadCase. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class Win32ReadTest : public Win32DeviceTest, public ::testing::WithParamInterface<ReadCase> {};

// One request under the link's own time-outs, which the driver keeps: the
// read ends exactly when the rules say, on Windows' terms and on Wine's
// (whose total time-out fails the request where Windows reports the short
// count).
TEST_P(Win32ReadTest, EndsExactlyByTheIntervalAndTotalRules) {
  const ReadCase& c = GetParam();
  for (const bool wine : {false, true}) {
    SCOPED_TRACE(wine ? "Wine" : "Windows");
    FakeCommIo line(clock);
    // With this set the fake fails a request that runs into its total time-out; Read must still
    // return true with the bytes that came.
    line.timeoutFails = wine;
    SystemError error;
    auto port = Win32SerialDevice::Open(line, L"\\\\.\\COM1", error);
    ASSERT_NE(port, nullptr);
    Timeouts t;
    t.readInterval = 30;
    t.readTotalConstant = 300;
    ASSERT_TRUE(port->SetTimeouts(t));
    // The clock runs on from one pass to the next, so arrivals and the end are reckoned from here
    // and not from zero.
    const uint64_t start = clock.NowUs();
    // Byte i comes at 10 + i ms with the value 0x40 + i, cut to 8 bits: from i = 192 on the values
    // start again at 0x00. The comparison after the read makes the same cut.
    for (size_t i = 0; i < c.arriving; ++i)
      line.Arrive(start + (10 + i) * kUsPerMs, std::vector<uint8_t>{static_cast<uint8_t>(0x40 + i)});
    std::vector<uint8_t> buffer(c.asked);
    // No case expects 99, so a Read that left the count alone would be noticed, also where the
    // right answer is 0.
    size_t got = 99;
    ASSERT_TRUE(port->Read(buffer.data(), buffer.size(), got));
    EXPECT_EQ(got, c.got);
    EXPECT_EQ(clock.NowUs() - start, uint64_t{c.endMs} * kUsPerMs);
    for (size_t i = 0; i < got; ++i) EXPECT_EQ(buffer[i], static_cast<uint8_t>(0x40 + i));
    ASSERT_EQ(line.reads, 1) << "no slices";
    EXPECT_EQ(line.readTimeouts[0].ReadIntervalTimeout, 30u);
    EXPECT_EQ(line.readTimeouts[0].ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(line.readTimeouts[0].ReadTotalTimeoutConstant, 300u);
  }
}

// Twelve bytes from 10 ms on: the last comes at 10 + 11 = 21 and fills the request. Five bytes:
// the last at 14, then 30 ms of silence end it at 44. With 280 bytes the last comes at 289 and the
// interval would run to 319, but the total of 300 ends it first. With no byte at all the interval
// never starts, so only the total counts.
INSTANTIATE_TEST_SUITE_P(Rules, Win32ReadTest,
                         ::testing::Values(ReadCase{"AllArrive", 12, 12, 12, 21},
                                           ReadCase{"ALongAnswer", 257, 257, 257, 266},
                                           ReadCase{"ShortThenSilence", 12, 5, 5, 14 + 30},
                                           ReadCase{"LongShortThenSilence", 290, 280, 280, 289 + 11},
                                           ReadCase{"Nothing", 12, 0, 0, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Win32DeviceTest, BytesThatAreThereAlreadyAreReadWithoutWaiting) {
  device = OpenDevice();
  ReadTimeouts(30, 300);
  io.Arrive(clock.NowUs(), std::vector<uint8_t>{0x06, 0x07});
  const uint64_t start = clock.NowUs();
  uint8_t buffer[2];
  size_t got = 0;
  ASSERT_TRUE(device->Read(buffer, sizeof buffer, got));
  EXPECT_EQ(got, 2u);
  // A full request ends at once: neither the interval nor the total time-out may be waited out
  // once the asked bytes are there.
  EXPECT_EQ(clock.NowUs(), start);
  EXPECT_EQ(clock.Wakes(), 0);
}

// "What is there, at once": Wine would keep such a request waiting for a
// byte, so only what has come is asked for, and nothing when nothing has.
TEST_F(Win32DeviceTest, AReadOfWhatIsThereNeverWaits) {
  device = OpenDevice();
  Timeouts t;
  // An interval of MAXDWORD with both read totals at zero is the Win32 way to ask for an immediate
  // return.
  t.readInterval = MAXDWORD;
  ASSERT_TRUE(device->SetTimeouts(t));
  uint8_t buffer[8];
  size_t got = 9;
  ASSERT_TRUE(device->Read(buffer, sizeof buffer, got));
  EXPECT_EQ(got, 0u);
  // With an empty queue the driver is not asked at all; Read itself reports success and a count of
  // 0.
  EXPECT_EQ(io.reads, 0);
  io.Arrive(clock.NowUs(), std::vector<uint8_t>{0x41, 0x42, 0x43});
  ASSERT_TRUE(device->Read(buffer, sizeof buffer, got));
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(io.reads, 1);
  EXPECT_EQ(buffer[2], 0x43);
}

// A stop ends the wait for the driver at once: the request is cancelled,
// what came until then is counted, and the stop holds for the link.
TEST_F(Win32DeviceTest, AStopCancelsTheReadUnderWay) {
  struct StopAll : WaitHost {
    bool Woken() override { return true; }
  } stopAll;
  clock.SetHost(&stopAll);
  device = OpenDevice();
  // An interval of 0 switches the silence rule off. Otherwise the two bytes at 10 and the pause
  // after them would end the read before the stop at 50 ms, and nothing would be left to cancel.
  ReadTimeouts(0, 3000);
  const uint64_t start = clock.NowUs();
  io.Arrive(start + 10 * kUsPerMs, 2);
  clock.WakeAtUs(start + 50 * kUsPerMs);
  uint8_t buffer[8];
  size_t got = 0;
  // A cancelled read is no failure: it returns true with the two bytes that came before the stop.
  ASSERT_TRUE(device->Read(buffer, sizeof buffer, got));
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(clock.NowUs() - start, 50 * kUsPerMs);
  EXPECT_EQ(io.cancels, 1);
  EXPECT_TRUE(clock.Stopping());
  // The host is a local of this test while the clock belongs to the fixture and lives longer, so
  // the pointer has to be taken back before the host goes.
  clock.SetHost(nullptr);
  clock.Resume();
}

// A wake-up that is no stop (a front end's own business) leaves the read
// under way: it ends when the driver ends it.
TEST_F(Win32DeviceTest, AWakeUpThatIsNoStopLeavesTheReadAlone) {
  struct Carry : WaitHost {
    bool Woken() override { return false; }
  } carryOn;
  clock.SetHost(&carryOn);
  device = OpenDevice();
  ReadTimeouts(30, 300);
  const uint64_t start = clock.NowUs();
  clock.WakeAtUs(start + 50 * kUsPerMs);
  uint8_t buffer[8];
  size_t got = 9;
  ASSERT_TRUE(device->Read(buffer, sizeof buffer, got));
  EXPECT_EQ(got, 0u);
  // The wake-up at 50 ms neither shortens the total time nor starts it afresh: the read ends at
  // 300 ms, not at 350.
  EXPECT_EQ(clock.NowUs() - start, 300 * kUsPerMs);
  EXPECT_EQ(io.cancels, 0);
  EXPECT_EQ(clock.Wakes(), 1);
  clock.SetHost(nullptr);
}

// The driver is given the link's time-outs before the transfer they are
// for, and not again while they stay.
TEST_F(Win32DeviceTest, TheDriverHoldsTheLinksTimeoutsForEachTransfer) {
  device = OpenDevice();
  // Counted from here, as the open may have set time-outs of its own.
  const int before = io.timeoutSets;
  // Three of the four rounds change the value: the first, the third and the fourth. The last goes
  // back to 1000, which shows that the comparison is with what the driver holds now and not with
  // any value it once had.
  for (const uint32_t constant : {1000u, 1000u, 3000u, 1000u}) {
    ReadTimeouts(30, constant);
    // One byte is all the read asks for, so it ends after 2 ms and the long totals are never
    // waited out.
    io.Arrive(clock.NowUs() + 2 * kUsPerMs, std::vector<uint8_t>{0x06});
    uint8_t reply = 0;
    size_t got = 0;
    ASSERT_TRUE(device->Read(&reply, 1, got));
    ASSERT_EQ(got, 1u);
    EXPECT_EQ(io.readTimeouts.back().ReadTotalTimeoutConstant, constant);
    EXPECT_EQ(io.readTimeouts.back().WriteTotalTimeoutMultiplier, 0u) << "the device keeps the write limit";
  }
  EXPECT_EQ(io.timeoutSets - before, 3) << "the second 1000 ms read found them set";
}

TEST_F(Win32DeviceTest, AnAcknowledgementLeavesBeforeTheDiscardThatFollows) {
  device = OpenDevice();
  ReadTimeouts(30, 300);
  const uint8_t ack[] = {0xD1};
  size_t written = 0;
  ASSERT_TRUE(device->Write(ack, sizeof ack, written));
  EXPECT_EQ(written, 1u);
  // What the link does next: discard the output queue if it holds anything.
  QueueCounts counts;
  ASSERT_TRUE(device->ClearError(counts));
  // Write may return only when the byte has left the output queue. If it were still counted here,
  // the purge below would throw the acknowledgement away and the line would never see it.
  EXPECT_EQ(counts.outQueue, 0u);
  if (counts.outQueue > 0) {
    ASSERT_TRUE(device->Purge(Queue::Output));
  }
  EXPECT_EQ(io.LineBytes(), std::vector<uint8_t>({0xD1}));
}

// Whether the driver takes the bytes at once (Wine) or holds the request
// until they have left (Windows), and whether they leave at all.
TEST_F(Win32DeviceTest, AWriteEndsWhenItsBytesHaveLeftOrAtTheWriteLimit) {
  struct Case {
    const char* name;
    bool pends, stuck;
    size_t written;
    uint64_t tookUs;
  };
  // 10 / 9600 s is 1041.67 us, so eight bytes take 8 * 1042 = 8336 us. On a line that is held, the
  // limit of 50 ms per byte ends the write after 8 * 50 = 400 ms.
  const uint64_t byteUs = 1042;  // 10 bits at 9600 bit/s, rounded up
  const Case cases[] = {
      {"Wine", false, false, 8, 8 * byteUs},
      {"Windows", true, false, 8, 8 * byteUs},
      {"Wine, held by the line", false, true, 0, 8 * 50 * kUsPerMs},
      {"Windows, held by the line", true, true, 0, 8 * 50 * kUsPerMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCommIo line(clock);
    line.writesPend = c.pends;
    line.stuck = c.stuck;
    SystemError error;
    auto port = Win32SerialDevice::Open(line, L"\\\\.\\COM1", error);
    ASSERT_NE(port, nullptr);
    Timeouts t;
    t.writeTotalMultiplier = 50;
    ASSERT_TRUE(port->SetTimeouts(t));
    const std::vector<uint8_t> block(8, 0x55);
    const uint64_t start = clock.NowUs();
    size_t written = 99;
    // Running into the limit is not reported as a failure: Write returns true, and only the count
    // of 0 tells that nothing left.
    ASSERT_TRUE(port->Write(block.data(), block.size(), written));
    EXPECT_EQ(written, c.written);
    // The drain is looked at in whole milliseconds.
    EXPECT_GE(clock.NowUs() - start, c.tookUs);
    // The end may come late by less than one such step: 8336 us of sending may be seen as finished
    // up to 9335 us.
    EXPECT_LT(clock.NowUs() - start, c.tookUs + kUsPerMs);
    // There is something to cancel only while the driver still holds the request. Where it took
    // the bytes at once, the request is already complete although the bytes are stuck.
    EXPECT_EQ(line.cancels, c.pends && c.stuck ? 1 : 0);
  }
}

TEST_F(Win32DeviceTest, AVanishedDeviceFailsTheReadWithItsReason) {
  device = OpenDevice();
  ReadTimeouts(30, 3000);
  // The device goes at 100 ms, well before the total of 3000 ms, so the read has to end by the
  // failure and not by a time-out with a count of 0.
  io.VanishAt(clock.NowUs() + 100 * kUsPerMs);
  uint8_t buffer[4];
  size_t got = 0;
  EXPECT_FALSE(device->Read(buffer, sizeof buffer, got));
  // The error of a read is sorted by the same function as that of an open, so both lead to the
  // same kinds of problem.
  EXPECT_EQ(ClassifyOpenError(device->LastError()), PortProblem::Vanished);
  QueueCounts counts;
  EXPECT_FALSE(device->ClearError(counts));
}

TEST_F(Win32DeviceTest, BreaksAndPurgesReachTheDriver) {
  device = OpenDevice();
  ASSERT_TRUE(device->SetBreak());
  ASSERT_TRUE(device->ClearBreak());
  ASSERT_TRUE(device->Purge(Queue::Input));
  ASSERT_TRUE(device->SetQueueSizes(2048, 2048));
  EXPECT_EQ(io.breaks, (std::vector<bool>{true, false}));
  // Discarding the input must not touch the output, and no abort flag goes with it.
  EXPECT_EQ(io.purges, (std::vector<DWORD>{PURGE_RXCLEAR}));
  EXPECT_EQ(io.queueIn, 2048u);
}

// Through the link: error 1, Wine's answer for a mapped port without its
// device, is no device, never EPERM's missing permission.
TEST(Win32Backend, AnOpenRefusedWithErrorOneIsNoMissingPermission) {
  VirtualClock clock;
  FakeCommIo io(clock);
  io.commStateError = ERROR_INVALID_FUNCTION;
  // The lookup finds no variable, so port 1 stays COM1 whatever the environment of the test
  // machine says.
  Win32SerialBackend backend(io, [](const std::string&) { return std::nullopt; });
  PacketLink link(backend);
  EXPECT_EQ(link.OpenPort(1), LinkResult::PortError);
  // The link must hand on the code together with its space. As a bare 1 it could be read as EPERM,
  // and PermissionDenied would then be true.
  EXPECT_EQ(link.lastOpenError, SystemError::Windows(ERROR_INVALID_FUNCTION));
  EXPECT_FALSE(link.PermissionDenied());
  EXPECT_EQ(ClassifyOpenError(link.lastOpenError), PortProblem::NoDevice);
  EXPECT_FALSE(io.isOpen) << "no half-open port";
}

TEST(Win32Backend, OpensTheNamesDevicePath) {
  VirtualClock clock;
  struct Case {
    const char* name;
    const char* env1;
    const wchar_t* path;
  };
  const Case cases[] = {
      {"COM1", nullptr, L"\\\\.\\COM1"},
      {"COM9", nullptr, L"\\\\.\\COM9"},
      {"COM1", "COM12", L"\\\\.\\COM12"},
      {"COM1", "\\\\.\\CNCA0", L"\\\\.\\CNCA0"},
      {"COM12", nullptr, L"\\\\.\\COM12"},
      {"//./COM3", nullptr, L"//./COM3"},
  };
  for (const Case& c : cases) {
    FakeCommIo io(clock);
    Win32SerialBackend backend(io, [&](const std::string& name) -> std::optional<std::string> {
      // Only the variable of COM1 can be set; every other name goes through unmapped.
      if (name == "JT605FW_COM1" && c.env1) return std::string(c.env1);
      return std::nullopt;
    });
    SystemError error;
    // The returned device is a temporary and is closed again by the end of this statement; the
    // path is read from the fake afterwards.
    EXPECT_NE(backend.Open(c.name, error), nullptr);
    EXPECT_EQ(io.openPath, c.path) << c.name;
  }
}

TEST(Win32PortProblem, ErrorsAsAUserCanActOnThem) {
  struct Case {
    DWORD error;
    PortProblem problem;
  };
  // Success counts as no problem even when it is tagged as a Windows code, and a code that says
  // nothing about the port, such as lack of memory, ends up as Other.
  const Case cases[] = {
      {ERROR_SUCCESS, PortProblem::None},
      {ERROR_FILE_NOT_FOUND, PortProblem::NoDevice},
      {ERROR_PATH_NOT_FOUND, PortProblem::NoDevice},
      {ERROR_INVALID_FUNCTION, PortProblem::NoDevice},
      {ERROR_ACCESS_DENIED, PortProblem::InUse},
      {ERROR_SHARING_VIOLATION, PortProblem::InUse},
      {ERROR_DEVICE_REMOVED, PortProblem::Vanished},
      {ERROR_OPERATION_ABORTED, PortProblem::Vanished},
      {ERROR_BAD_COMMAND, PortProblem::Vanished},
      {ERROR_GEN_FAILURE, PortProblem::Vanished},
      {ERROR_NOT_ENOUGH_MEMORY, PortProblem::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyOpenError(SystemError::Windows(c.error)), c.problem) << c.error;
}

}  // namespace
