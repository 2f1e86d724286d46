// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/tracing_backend.h"

#include <cerrno>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/virtual_clock.h"

namespace {

// A device that moves a little virtual time in each call and can refuse.
class StubDevice final : public SerialDevice {
 public:
  // Holds the clock by reference, so the clock must outlive the device. Both tests declare it
  // first.
  explicit StubDevice(VirtualClock& clock) : clock(clock) {}
  bool SetQueueSizes(uint32_t, uint32_t) override { return Step(); }
  bool GetSettings(LineSettings&) override { return Step(); }
  bool SetSettings(const LineSettings&) override { return Step(); }
  bool ClearError(QueueCounts&) override { return Step(); }
  bool Purge(Queue) override { return Step(); }
  bool GetTimeouts(Timeouts&) override { return Step(); }
  bool SetTimeouts(const Timeouts&) override { return Step(); }
  bool Read(uint8_t* buffer, size_t count, size_t& got) override {
    // The reply is copied but not used up: a second Read returns the same bytes until the test
    // assigns a new reply. An empty reply gives got = 0 and still succeeds.
    got = std::min(count, reply.size());
    std::copy(reply.begin(), reply.begin() + got, buffer);
    return Step();
  }
  bool Write(const uint8_t*, size_t count, size_t& written) override {
    written = std::min(count, writeLimit);
    return Step();
  }
  // A refused break returns before Step(), so it costs no virtual time. That is why the refusal
  // and the close in the second test are both stamped 503.
  bool SetBreak() override { return !breakRefused.Failed() && Step(); }
  bool ClearBreak() override { return Step(); }
  SystemError LastError() const override {
    // A refused break takes precedence over the general refusal, so its own errno is reported even
    // when refuse is set as well.
    return breakRefused.Failed() ? breakRefused : refuse ? SystemError::Errno(EIO) : SystemError{};
  }
  bool GetLineErrors(LineErrorCounts& counts) override {
    counts = errors;
    // False by default, which stands for a device that keeps no line error counts. A test has to
    // set countsKept before the counts mean anything.
    return countsKept;
  }

  std::vector<uint8_t> reply;
  SystemError breakRefused;
  bool countsKept = false;
  LineErrorCounts errors;
  size_t writeLimit = SIZE_MAX;
  bool refuse = false;

 private:
  bool Step() {
    // 1000 us is one millisecond, the unit of the trace stamps, so each call that gets here moves
    // the next stamp on by one.
    clock.AdvanceUs(1000);
    return !refuse;
  }
  VirtualClock& clock;
};

class StubBackend final : public SerialBackend {
 public:
  explicit StubBackend(VirtualClock& clock) : clock(clock) {}
  std::unique_ptr<SerialDevice> Open(const std::string& name, SystemError& error) override {
    if (name != "COM1") {
      error = SystemError::Errno(ENOENT);
      return nullptr;
    }
    auto device = std::make_unique<StubDevice>(clock);
    // A borrowed pointer to a device the caller owns. It lets a test steer the device behind the
    // tracing wrapper, and must not be used once that wrapper is reset.
    last = device.get();
    return device;
  }
  StubDevice* last = nullptr;

 private:
  VirtualClock& clock;
};

TEST(TracingBackend, WritesOneStampedLinePerEvent) {
  VirtualClock clock(12345);
  StubBackend stub(clock);
  std::ostringstream out;
  TracingBackend tracing(stub, out);

  SystemError error;
  EXPECT_EQ(tracing.Open("COM2", error), nullptr);
  EXPECT_EQ(error, SystemError::Errno(ENOENT));
  auto device = tracing.Open("COM1", error);
  ASSERT_NE(device, nullptr);

  LineSettings settings;
  settings.baudRate = 38400;
  ASSERT_TRUE(device->SetSettings(settings));
  const uint8_t block[] = {0x7F, 0, 0, 0, 0, 0, 0, 0x1A};
  size_t written = 0;
  ASSERT_TRUE(device->Write(block, sizeof block, written));
  stub.last->reply = {0xD1};
  uint8_t buffer[4];
  size_t got = 0;
  ASSERT_TRUE(device->Read(buffer, sizeof buffer, got));
  // Without this the next Read would deliver d1 again. The empty read leaves no line but still
  // takes a millisecond, so the stamps jump from 12348 to 12350.
  stub.last->reply = {};
  ASSERT_TRUE(device->Read(buffer, sizeof buffer, got));  // nothing came: no line
  // The block has eight bytes but only two are accepted, so the expected line is "TX 7f 00" and
  // not the whole block.
  stub.last->writeLimit = 2;
  ASSERT_TRUE(device->Write(block, sizeof block, written));  // only what left
  ASSERT_TRUE(device->Purge(Queue::Input));
  ASSERT_TRUE(device->Purge(Queue::Output));
  ASSERT_TRUE(device->SetBreak());
  ASSERT_TRUE(device->ClearBreak());
  QueueCounts counts;
  ASSERT_TRUE(device->ClearError(counts));  // not an event on the line
  // Set after the silent ClearError, which took the clock to 12355; the refused read is therefore
  // stamped 12356. LastError() moves no time, so CLOSE carries the same stamp.
  stub.last->refuse = true;
  EXPECT_FALSE(device->Read(buffer, sizeof buffer, got));
  EXPECT_EQ(device->LastError(), SystemError::Errno(EIO));
  device.reset();

  EXPECT_EQ(out.str(),
            "12345 OPEN COM2 failed errno 2\n"
            "12345 OPEN COM1\n"
            "12346 SPEED 38400\n"
            "12347 TX 7f 00 00 00 00 00 00 1a\n"
            "12348 RX d1\n"
            "12350 TX 7f 00\n"
            "12351 PURGE in\n"
            "12352 PURGE out\n"
            "12353 BREAK on\n"
            "12354 BREAK off\n"
            "12356 ERROR read errno 5\n"
            "12356 CLOSE COM1\n");
}

TEST(TracingBackend, NamesARefusedBreakAndMovingLineErrors) {
  VirtualClock clock(500);
  StubBackend stub(clock);
  std::ostringstream out;
  TracingBackend tracing(stub, out);
  SystemError error;
  auto device = tracing.Open("COM1", error);
  ASSERT_NE(device, nullptr);
  stub.last->countsKept = true;
  QueueCounts counts;
  ASSERT_TRUE(device->ClearError(counts));  // nothing counted: no line
  // The first ClearError ended at 501 with all counts zero. This change shows up in the next call,
  // at 502, and the third call at 503 sees the same counts and stays silent.
  stub.last->errors.frame = 3;
  ASSERT_TRUE(device->ClearError(counts));
  ASSERT_TRUE(device->ClearError(counts));  // unchanged: no second line
  stub.last->breakRefused = SystemError::Errno(EINVAL);
  EXPECT_FALSE(device->SetBreak());
  device.reset();
  EXPECT_EQ(out.str(),
            "500 OPEN COM1\n"
            "502 LINE ERRORS frame 3 overrun 0 parity 0 break 0\n"
            "503 BREAK refused by the driver errno 22 (Invalid argument)\n"
            "503 CLOSE COM1\n");
}

}  // namespace
