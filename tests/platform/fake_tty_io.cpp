#include "tests/platform/fake_tty_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace {
// An hour of virtual time without the device call returning means a hang.
constexpr uint64_t kHangUs = 3'600'000'000ULL;
// As many polls without the clock moving far means a spin.
constexpr uint64_t kHangPolls = 10'000'000;
}  // namespace

FakeTtyIo::FakeTtyIo(VirtualClock& clock) : clock(clock), guardUs(clock.NowUs() + kHangUs) {
  // What a tty looks like before anyone set it up: cooked, 38400, XON/XOFF.
  initial.c_iflag = ICRNL | IXON;
  initial.c_oflag = OPOST | ONLCR;
  initial.c_cflag = B38400 | CS8 | CREAD | HUPCL;
  initial.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
  initial.c_cc[VMIN] = 1;
  initial.c_ispeed = initial.c_ospeed = 38400;
  attributes = initial;
}

void FakeTtyIo::Arrive(uint64_t atUs, size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i);
  Arrive(atUs, bytes);
}

void FakeTtyIo::Arrive(uint64_t atUs, const std::vector<uint8_t>& bytes) {
  for (uint8_t byte : bytes) pending.emplace_back(atUs, byte);
  std::stable_sort(pending.begin(), pending.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::vector<uint8_t> FakeTtyIo::LineBytes() const {
  std::vector<uint8_t> bytes;
  for (const Sent& sent : line) bytes.push_back(sent.byte);
  return bytes;
}

uint64_t FakeTtyIo::ByteUs() const {
  uint32_t rate = attributes.c_ospeed != 0 ? attributes.c_ospeed : 9600;
  return 10'000'000ULL / rate;
}

void FakeTtyIo::Update() {
  const uint64_t now = clock.NowUs();
  while (!pending.empty() && pending.front().first <= now) {
    inQueue.push_back(pending.front().second);
    pending.pop_front();
  }
  while (!stuck && !outQueue.empty() && headDoneUs <= now) {
    line.push_back({headDoneUs, outQueue.front()});
    outQueue.pop_front();
    headDoneUs += ByteUs();
  }
}

int FakeTtyIo::Refuse(int error) {
  errno = error;
  return -1;
}

int FakeTtyIo::Open(const char* path, int flags) {
  if (openError != 0) return Refuse(openError);
  openPath = path;
  openFlags = flags;
  isOpen = true;
  return kFd;
}

int FakeTtyIo::Close(int fd) {
  EXPECT_EQ(fd, kFd);
  EXPECT_TRUE(isOpen) << "closed twice";
  isOpen = false;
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
  Update();  // bytes already sent went at the old speed
  attributes = value;
  return 0;
}

int FakeTtyIo::Flush(int, int queue) {
  if (Gone()) return Refuse(EIO);
  Update();
  flushes.push_back(queue);
  if (queue == TCIFLUSH || queue == TCIOFLUSH) inQueue.clear();
  if (queue == TCOFLUSH || queue == TCIOFLUSH) outQueue.clear();
  return 0;
}

int FakeTtyIo::InputQueue(int, int& count) {
  if (Gone()) return Refuse(EIO);
  Update();
  count = static_cast<int>(inQueue.size());
  return 0;
}

int FakeTtyIo::OutputQueue(int, int& count) {
  if (Gone()) return Refuse(EIO);
  Update();
  count = static_cast<int>(outQueue.size());
  return 0;
}

int FakeTtyIo::Break(int, bool on) {
  if (Gone()) return Refuse(EIO);
  breaks.push_back(on);
  return 0;
}

int FakeTtyIo::RaiseModemLines(int, int bits) {
  if (!modemLines) return Refuse(ENOTTY);
  raisedLines |= bits;
  return 0;
}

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
  size_t room = driverCapacity - std::min(driverCapacity, outQueue.size());
  if (room == 0) return Refuse(EAGAIN);
  size_t n = std::min(count, room);
  if (outQueue.empty()) headDoneUs = clock.NowUs() + ByteUs();
  const auto* in = static_cast<const uint8_t*>(buffer);
  outQueue.insert(outQueue.end(), in, in + n);
  return static_cast<ssize_t>(n);
}

short FakeTtyIo::Ready(short events) const {
  if (Gone()) return POLLIN | POLLOUT | POLLERR | POLLHUP;  // as the kernel for a hung-up tty
  short ready = 0;
  if ((events & POLLIN) && !inQueue.empty()) ready |= POLLIN;
  if ((events & POLLOUT) && outQueue.size() < driverCapacity) ready |= POLLOUT;
  return ready;
}

int FakeTtyIo::Poll(int, short events, int timeoutMs, short& revents) {
  EXPECT_GE(timeoutMs, 0) << "poll without a time-out";
  maxPollTimeoutMs = std::max(maxPollTimeoutMs, timeoutMs);
  if (clock.NowUs() > guardUs || ++polls > kHangPolls) {
    ADD_FAILURE() << "the device waited an hour of virtual time or kept polling";
    return Refuse(ENOSYS);
  }
  Update();
  revents = Ready(events);
  if (revents != 0) return 1;
  // Sleep until the first thing that could make it ready, or the time-out.
  uint64_t wake = clock.NowUs() + static_cast<uint64_t>(std::max(timeoutMs, 0)) * 1000;
  if ((events & POLLIN) && !pending.empty()) wake = std::min(wake, pending.front().first);
  if ((events & POLLOUT) && !stuck && !outQueue.empty()) wake = std::min(wake, headDoneUs);
  wake = std::min(wake, std::max(vanishUs, clock.NowUs()));
  clock.AdvanceToUs(wake);
  Update();
  revents = Ready(events);
  return revents != 0 ? 1 : 0;
}
