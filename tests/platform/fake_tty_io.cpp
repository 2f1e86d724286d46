// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/platform/fake_tty_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace {
// An hour of virtual time without the device call returning means a hang.
constexpr uint64_t kHangUs = 3'600'000'000ULL;
// As many polls without the clock moving far means a spin.
constexpr uint64_t kHangPolls = 10'000'000;
}  // namespace

// The hang limit is fixed once, from the clock's time at construction, so all waits on this object
// share one hour.
FakeTtyIo::FakeTtyIo(VirtualClock& clock) : clock(clock), guardUs(clock.NowUs() + kHangUs) {
  // What a tty looks like before anyone set it up: cooked, 38400, XON/XOFF.
  initial.c_iflag = ICRNL | IXON;
  initial.c_oflag = OPOST | ONLCR;
  initial.c_cflag = B38400 | CS8 | CREAD | HUPCL;
  initial.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
  initial.c_cc[VMIN] = 1;
  initial.c_ispeed = initial.c_ospeed = 38400;
  // `initial` is kept apart as the state to compare a restored port with. A change made to it
  // later does not reach `attributes` unless it is copied again.
  attributes = initial;
}

// Values wrap after 256 bytes: byte 256 is 0x00 again. The whole block arrives at the same moment.
void FakeTtyIo::Arrive(uint64_t atUs, size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i);
  Arrive(atUs, bytes);
}

void FakeTtyIo::Arrive(uint64_t atUs, const std::vector<uint8_t>& bytes) {
  for (uint8_t byte : bytes) pending.emplace_back(atUs, byte);
  // Update() and WaitLine() look only at the front, so the queue must stay in time order. The sort
  // has to be stable because bytes of one call share a time and would otherwise change places.
  std::stable_sort(pending.begin(), pending.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::vector<uint8_t> FakeTtyIo::LineBytes() const {
  std::vector<uint8_t> bytes;
  for (const Sent& sent : line) bytes.push_back(sent.byte);
  return bytes;
}

// Ten bit times per byte, rounded down: 260 us at 38400, 1041 us at 9600. lineRate is 0 until
// SetAttributes() runs, so the termios speed serves before that, and 9600 keeps a speed of 0 from
// dividing by zero.
uint64_t FakeTtyIo::ByteUs() const {
  uint32_t rate = lineRate != 0 ? lineRate : attributes.c_ospeed != 0 ? attributes.c_ospeed : 9600;
  return 10'000'000ULL / rate;
}

bool FakeTtyIo::Sending() const { return !stuck && !(ctsLow && (attributes.c_cflag & CRTSCTS)); }

// Evaluated afresh at each use, so setting ASYNC_LOW_LATENCY also shortens the hold, to 1 ms, for
// bytes already waiting in `pending`.
uint64_t FakeTtyIo::HoldUs() const {
  if (latencyUs == 0) return 0;
  return (serialFlags & ASYNC_LOW_LATENCY) ? 1000 : latencyUs;
}

// What TIOCOUTQ would show: the bytes beyond the FIFO. With a FIFO of 128, 100 queued bytes count
// as 0 and 200 as 72. The min keeps the unsigned subtraction from wrapping.
size_t FakeTtyIo::Counted() const { return outQueue.size() - std::min(outQueue.size(), fifoDepth); }

// They still go out, but at the new settings or cut by the break.
void FakeTtyIo::GarbleInFlight() {
  // Bytes that have left by now must be moved to `line` first, or they would be recorded as
  // garbled too. The rest stay in outQueue and are still sent.
  Update();
  garbled.insert(garbled.end(), outQueue.begin(), outQueue.end());
}

// Nothing runs between calls, so each method that looks at the queues calls this first to bring
// them up to the clock's present time.
void FakeTtyIo::Update() {
  const uint64_t now = clock.NowUs();
  while (!pending.empty() && pending.front().first + HoldUs() <= now) {
    inQueue.push_back(pending.front().second);
    pending.pop_front();
  }
  while (Sending() && !outQueue.empty() && headDoneUs <= now) {
    line.push_back({headDoneUs, outQueue.front()});
    outQueue.pop_front();
    // Counted on from the previous byte's end, not from now, so the times do not depend on when
    // Update() is called. Three bytes written at 0 at 38400 end at 260, 520 and 780; an update at
    // 600 moves two and leaves headDoneUs at 780.
    headDoneUs += ByteUs();
  }
}

int FakeTtyIo::Refuse(int error) {
  errno = error;
  return -1;
}

int FakeTtyIo::Open(const char* path, int flags) {
  // A refused open leaves openPath, openFlags and isOpen untouched.
  if (openError != 0) return Refuse(openError);
  openPath = path;
  openFlags = flags;
  isOpen = true;
  return kFd;
}

bool FakeTtyIo::CloseWait(uint64_t limitUs) {
  Update();
  if (outQueue.empty()) return false;
  // The first byte's end plus one byte time for each of the others: three bytes, the first done at
  // 1000, at 260 us each, drain at 1520. A line that cannot send has no such moment, and
  // UINT64_MAX leaves the other bounds to decide.
  const uint64_t drainedUs = Sending() ? headDoneUs + (outQueue.size() - 1) * ByteUs() : UINT64_MAX;
  const uint64_t startUs = clock.NowUs();
  const uint64_t endUs = std::min({drainedUs, startUs + closingWaitUs, startUs + limitUs});
  clock.AdvanceToUs(endUs);
  // Moves what left during the wait to `line`; whatever remains is dropped and makes the result
  // true.
  Update();
  const bool gaveUp = !outQueue.empty();
  outQueue.clear();
  return gaveUp;
}

int FakeTtyIo::CloseWithin(int fd, int limitMs) {
  // Waits here to learn whether the close gave up. The queue is empty afterwards, so the wait
  // inside Close() returns at once. The cast comes before the multiplication, which could overflow
  // an int.
  closedInBackground = CloseWait(static_cast<uint64_t>(limitMs) * 1000);
  return Close(fd);
}

int FakeTtyIo::Close(int fd) {
  if (isOpen) CloseWait(UINT64_MAX);
  EXPECT_EQ(fd, kFd);
  EXPECT_TRUE(isOpen) << "closed twice";
  isOpen = false;
  // A flock goes with the open file, so closing drops it. `exclusive` keeps its last value for the
  // test to inspect.
  locked = false;
  return 0;
}

int FakeTtyIo::Flock(int, int operation) {
  EXPECT_EQ(operation, LOCK_EX | LOCK_NB);
  if (lockedElsewhere) return Refuse(EWOULDBLOCK);
  locked = true;
  return 0;
}

int FakeTtyIo::SetExclusive(int, bool on) {
  if (notATty) return Refuse(ENOTTY);
  exclusive = on;
  return 0;
}

int FakeTtyIo::GetAttributes(int, termios2& result) {
  if (notATty) return Refuse(ENOTTY);
  if (Gone()) return Refuse(EIO);
  result = attributes;
  return 0;
}

int FakeTtyIo::SetAttributes(int, const termios2& value) {
  if (Gone()) return Refuse(EIO);
  GarbleInFlight();  // bytes already sent went at the old speed
  attributes = value;
  // Saved because reportRate may overwrite c_ospeed. On the Cp210x profile, 100000 asked makes the
  // line run at 115200, and 115200 is also what reads back.
  const uint32_t asked = attributes.c_ospeed;
  lineRate = makeRate ? makeRate(asked) : asked;
  if (reportRate) attributes.c_ospeed = attributes.c_ispeed = reportRate(asked, lineRate);
  return 0;
}

int FakeTtyIo::Flush(int, int queue) {
  if (Gone()) return Refuse(EIO);
  // Without this, bytes whose arrival time has passed would still sit in `pending` and survive an
  // input flush. Those yet to arrive do survive it.
  Update();
  flushes.push_back(queue);
  if (queue == TCIFLUSH || queue == TCIOFLUSH) inQueue.clear();
  // A discard does not reach the chip's FIFO, which holds the oldest bytes.
  if (queue == TCOFLUSH || queue == TCIOFLUSH)
    outQueue.resize(std::min(outQueue.size(), fifoDepth + inFlightDepth));
  return 0;
}

int FakeTtyIo::InputQueue(int, int& count) {
  if (Gone()) return Refuse(EIO);
  Update();
  count = static_cast<int>(inQueue.size());
  return 0;
}

// A count of 0 does not mean the line is quiet, as the FIFO may still be sending.
int FakeTtyIo::OutputQueue(int, int& count) {
  if (Gone()) return Refuse(EIO);
  Update();
  count = static_cast<int>(Counted());
  return 0;
}

int FakeTtyIo::Break(int, bool on) {
  if (Gone()) return Refuse(EIO);
  if (breakError != 0) return Refuse(breakError);
  // Has to precede the clock's advance below: bytes cut by the break would otherwise count as sent
  // during the blocking call. Refused calls return earlier and leave no entry in `breaks`.
  if (on) GarbleInFlight();
  breaks.push_back(on);
  if (on && breakCallUs > 0) clock.AdvanceUs(breakCallUs);
  return 0;
}

int FakeTtyIo::GetSerialInfo(int, serial_struct& info) {
  if (!serialInfo) return Refuse(ENOTTY);
  info = serial_struct{};
  info.flags = serialFlags;
  // closing_wait is in hundredths of a second, so the default 30,000,000 us reads as 3000.
  info.closing_wait = static_cast<unsigned short>(closingWaitUs / 10'000);
  return 0;
}

int FakeTtyIo::SetSerialInfo(int, const serial_struct& info) {
  if (!serialInfo) return Refuse(ENOTTY);
  if (serialInfoSetError != 0) return Refuse(serialInfoSetError);
  // Only the flags are taken over; a changed closing_wait has no effect on closingWaitUs.
  serialFlags = info.flags;
  serialSets++;
  return 0;
}

int FakeTtyIo::GetErrorCounts(int, serial_icounter_struct& counts) {
  if (!errorCounts) return Refuse(ENOTTY);
  counts = icount;
  return 0;
}

int FakeTtyIo::RaiseModemLines(int, int bits) {
  if (!modemLines) return Refuse(ENOTTY);
  // Bits accumulate, as TIOCMBIS sets lines and never clears them.
  raisedLines |= bits;
  return 0;
}

// 0 means either nothing there or device gone. WaitLine() tells them apart, since it reports
// POLLHUP for a device that is gone.
ssize_t FakeTtyIo::Read(int, void* buffer, size_t count) {
  if (Gone()) return 0;  // a hung-up tty reads as end of file
  Update();
  // VMIN = 0, VTIME = 0: whatever is there, possibly nothing.
  size_t n = std::min(count, inQueue.size());
  auto* out = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < n; ++i) {
    out[i] = inQueue.front();
    inQueue.pop_front();
  }
  return static_cast<ssize_t>(n);
}

ssize_t FakeTtyIo::Write(int, const void* buffer, size_t count) {
  if (Gone()) return Refuse(EIO);
  Update();
  // FIFO bytes take no room: with a capacity of 4096 and a FIFO of 128, up to 4224 bytes can be
  // queued before EAGAIN. A write larger than the room is accepted in part.
  size_t room = driverCapacity - std::min(driverCapacity, Counted());
  if (room == 0) return Refuse(EAGAIN);
  size_t n = std::min(count, room);
  // After an idle spell headDoneUs is stale, so the first byte is timed from now. On a busy line
  // the time of the byte being sent must stand. The test only works before the insert below.
  if (outQueue.empty()) headDoneUs = clock.NowUs() + ByteUs();
  const auto* in = static_cast<const uint8_t*>(buffer);
  outQueue.insert(outQueue.end(), in, in + n);
  return static_cast<ssize_t>(n);
}

short FakeTtyIo::Ready(short events) const {
  if (Gone()) return POLLIN | POLLOUT | POLLERR | POLLHUP;  // as the kernel for a hung-up tty
  short ready = 0;
  if ((events & POLLIN) && !inQueue.empty()) ready |= POLLIN;
  // The same condition as Write() having room, so POLLOUT promises that at least one byte is
  // accepted.
  if ((events & POLLOUT) && Counted() < driverCapacity) ready |= POLLOUT;
  return ready;
}

WaitEnd FakeTtyIo::WaitLine(int, short events, uint64_t deadlineUs, short& revents) {
  for (;;) {
    // `polls` is never reset, so it counts over the object's life. Returning Ready with POLLNVAL
    // gets the caller out of its wait, and the test fails instead of hanging.
    if (clock.NowUs() > guardUs || ++polls > kHangPolls) {
      ADD_FAILURE() << "the device waited an hour of virtual time or kept polling";
      revents = POLLNVAL;
      return WaitEnd::Ready;
    }
    Update();
    // Checked before the deadline, so a line that is ready is reported even when the deadline has
    // already passed, as poll() does with a zero time-out.
    revents = Ready(events);
    if (revents != 0) return WaitEnd::Ready;
    if (clock.NowUs() >= deadlineUs) return clock.Stopping() ? WaitEnd::Stop : WaitEnd::Deadline;
    // Sleep until the first thing that could make it ready, or the deadline.
    uint64_t wake = deadlineUs;
    if ((events & POLLIN) && !pending.empty()) wake = std::min(wake, pending.front().first + HoldUs());
    if ((events & POLLOUT) && Sending() && !outQueue.empty()) wake = std::min(wake, headDoneUs);
    // Applies whatever `events` asks for, because Ready() reports a hang-up in any case.
    wake = std::min(wake, std::max(vanishUs, clock.NowUs()));
    const uint64_t from = clock.NowUs();
    const WaitEnd end = clock.SleepLineUntil(wake);
    // Taken before the Stop check, so a sleep cut short by a stop counts too. Any other end goes
    // round the loop and is judged anew.
    longestQuietUs = std::max(longestQuietUs, clock.NowUs() - from);
    if (end == WaitEnd::Stop) return WaitEnd::Stop;
  }
}

// --- Adapter profiles ---------------------------------------------------------

namespace {

// `rates` must not be empty. The 64-bit casts keep the differences signed, and on a tie the
// earlier rate wins: 2100 between 1800 and 2400 gives 1800.
uint32_t Nearest(const std::vector<uint32_t>& rates, uint32_t asked) {
  uint32_t best = rates.front();
  for (uint32_t rate : rates)
    if (std::llabs(int64_t(rate) - asked) < std::llabs(int64_t(best) - asked)) best = rate;
  return best;
}

}  // namespace

AdapterProfile Ftdi() {
  return {"FTDI", [](FakeTtyIo& t) {
            t.modemLines = true;
            t.fifoDepth = 128;
            t.latencyUs = 16'000;
            t.serialInfo = true;
            t.errorCounts = true;
            t.makeRate = [](uint32_t asked) -> uint32_t {
              // Divisor in eighths of 3 MHz; beyond its range the driver sets 9600.
              const double eighths = std::round(3'000'000.0 * 8 / std::max<uint32_t>(asked, 1));
              // Below 8 eighths is a rate too high, above 131071 one under about 183 baud. Within
              // the range, 115200 gives 208.33, rounded to 208, and the line runs at 115385 while
              // 115200 reads back.
              if (eighths < 8 || eighths > 16383 * 8 + 7) return 9600;
              return static_cast<uint32_t>(std::lround(3'000'000.0 * 8 / eighths));
            };
            // The rate asked reads back, except the fallback.
            t.reportRate = [](uint32_t asked, uint32_t made) { return made == 9600 ? made : asked; };
          }};
}

AdapterProfile Pl2303() {
  return {"PL2303", [](FakeTtyIo& t) {
            t.modemLines = true;
            t.fifoDepth = 256;
            t.breakError = EINVAL;
            t.makeRate = [](uint32_t asked) -> uint32_t {
              static const std::vector<uint32_t> standard = {
                  75, 150, 300, 600, 1200, 1800, 2400, 3600, 4800, 7200, 9600, 14400, 19200, 28800,
                  38400, 57600, 115200, 230400, 460800, 614400, 921600, 1228800, 2457600, 3000000};
              for (uint32_t rate : standard)
                if (rate == asked) return rate;
              // 12 MHz * 32 / (m * 4^e), m below 512.
              uint64_t m = 384'000'000ULL / std::max<uint32_t>(asked, 1);
              uint64_t scale = 1;
              // Each division by 4 drops the remainder, which shifts the rate: 74880 gives m =
              // 5128, then 1282, then 320 with scale 16, so the line runs at 75000.
              while (m >= 512) {
                m /= 4;
                scale *= 4;
              }
              return static_cast<uint32_t>(384'000'000ULL / (m * scale));
            };
            t.reportRate = [](uint32_t, uint32_t made) { return made; };
          }};
}

AdapterProfile Ch340() {
  return {"CH340", [](FakeTtyIo& t) {
            t.modemLines = true;
            t.fifoDepth = 32;
            t.breakCallUs = 200'000;
            t.makeRate = [](uint32_t asked) -> uint32_t {
              uint32_t best = 0;
              // Tries each prescaled clock with its best divisor. For 9600 they give 46875, 9615,
              // 9375 and 11719, and 9615 wins. Without a reportRate, 9600 still reads back.
              for (double clock : {12e6, 1.5e6, 187500.0, 23437.5}) {
                const double d = std::clamp(std::round(clock / std::max<uint32_t>(asked, 1)), 2.0, 256.0);
                const auto rate = static_cast<uint32_t>(std::lround(clock / d));
                if (std::llabs(int64_t(rate) - asked) < std::llabs(int64_t(best) - asked)) best = rate;
              }
              return best;
            };
          }};
}

AdapterProfile Cp210x() {
  return {"CP210x", [](FakeTtyIo& t) {
            t.modemLines = true;
            t.fifoDepth = 576;
            t.makeRate = [](uint32_t asked) {
              return Nearest({300, 600, 1200, 1800, 2400, 4000, 4800, 7200, 9600, 14400, 16000, 19200,
                              28800, 38400, 51200, 56000, 57600, 64000, 76800, 115200, 128000, 153600,
                              230400, 250000, 256000, 460800, 500000, 576000, 921600},
                             asked);
            };
            t.reportRate = [](uint32_t, uint32_t made) { return made; };
          }};
}

AdapterProfile LeftoverRtsCts() {
  return {"LeftoverRtsCts", [](FakeTtyIo& t) {
            t.modemLines = true;
            t.initial.c_cflag |= CRTSCTS;
            t.initial.c_iflag |= IXOFF;
            // The constructor has already copied `initial`, so the change must be copied again.
            // Output stays held until SetAttributes() clears CRTSCTS. Apply this before the device
            // sets its own attributes, which it would overwrite.
            t.attributes = t.initial;
            t.ctsLow = true;
          }};
}

AdapterProfile StalledQueue() {
  return {"StalledQueue", [](FakeTtyIo& t) {
            t.modemLines = true;
            // With no FIFO, up to 64 bytes stay in OutputQueue()'s count after a flush, so code
            // that waits for 0 needs a limit of its own.
            t.inFlightDepth = 64;
            t.stuck = true;
          }};
}
