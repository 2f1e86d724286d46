#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/tty_io.h"
#include "tests/support/virtual_clock.h"

// One tty on the virtual clock, below the system-call seam. Like a UART, the
// driver's output queue sends one byte per 10 bit times at the set speed and
// a flush throws away what has not left; received bytes arrive at scripted
// moments. poll() moves the clock to the next event or its time-out.
class FakeTtyIo final : public TtyIo {
 public:
  static constexpr int kFd = 7;

  explicit FakeTtyIo(VirtualClock& clock);

  // --- Script ---------------------------------------------------------------
  int openError = 0;            // open() fails with this errno
  bool notATty = false;         // TCGETS2 refused (a plain file)
  bool lockedElsewhere = false; // flock() would block
  bool modemLines = false;      // a pty has none: TIOCMBIS gives ENOTTY
  size_t driverCapacity = 4096; // bytes the output queue accepts
  bool stuck = false;           // output never leaves (flow control held)
  // `count` bytes (0x00, 0x01, ...) or `bytes` arrive at `atUs`.
  void Arrive(uint64_t atUs, size_t count);
  void Arrive(uint64_t atUs, const std::vector<uint8_t>& bytes);
  // The device goes away at `atUs` (adapter unplugged, pty master closed):
  // from then on it behaves as a hung-up tty.
  void VanishAt(uint64_t atUs) { vanishUs = atUs; }

  // --- Inspection -------------------------------------------------------------
  struct Sent {
    uint64_t atUs;  // when the byte finished leaving
    uint8_t byte;
  };
  std::vector<Sent> line;  // bytes that left the output queue
  std::vector<uint8_t> LineBytes() const;
  termios2 attributes{};
  termios2 initial{};
  bool isOpen = false;
  int openFlags = 0;
  std::string openPath;
  bool exclusive = false;
  bool locked = false;
  int raisedLines = 0;
  std::vector<int> flushes;  // TCIFLUSH / TCOFLUSH arguments
  std::vector<bool> breaks;
  int maxPollTimeoutMs = 0;

  // --- TtyIo ----------------------------------------------------------------
  int Open(const char* path, int flags) override;
  int Close(int fd) override;
  int Flock(int fd, int operation) override;
  int SetExclusive(int fd, bool on) override;
  int GetAttributes(int fd, termios2& attributes) override;
  int SetAttributes(int fd, const termios2& attributes) override;
  int Flush(int fd, int queue) override;
  int InputQueue(int fd, int& count) override;
  int OutputQueue(int fd, int& count) override;
  int Break(int fd, bool on) override;
  int RaiseModemLines(int fd, int bits) override;
  ssize_t Read(int fd, void* buffer, size_t count) override;
  ssize_t Write(int fd, const void* buffer, size_t count) override;
  int Poll(int fd, short events, int timeoutMs, short& revents) override;

 private:
  void Update();
  bool Gone() const { return clock.NowUs() >= vanishUs; }
  int Refuse(int error);
  uint64_t ByteUs() const;
  short Ready(short events) const;

  VirtualClock& clock;
  uint64_t vanishUs = UINT64_MAX;
  uint64_t guardUs;  // a test that waits past this has hung
  uint64_t polls = 0;
  std::deque<std::pair<uint64_t, uint8_t>> pending;  // not yet arrived, in time order
  std::deque<uint8_t> inQueue;
  std::deque<uint8_t> outQueue;
  uint64_t headDoneUs = 0;  // when the first byte of outQueue has left
};
