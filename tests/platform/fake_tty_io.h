// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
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
  // --- What a USB-serial adapter adds (see AdapterProfile below) -----------
  bool ctsLow = false;          // CTS never rises: with CRTSCTS set nothing leaves
  size_t fifoDepth = 0;         // the chip's own FIFO: outside TIOCOUTQ, out of a flush's reach
  size_t inFlightDepth = 0;     // USB transfers under way: counted, but out of a flush's reach
  // The rate the chip makes for a rate asked (identity when unset), and
  // what the driver writes back into the termios (the rate asked when unset).
  std::function<uint32_t(uint32_t)> makeRate;
  std::function<uint32_t(uint32_t asked, uint32_t made)> reportRate;
  int breakError = 0;           // TIOCSBRK / TIOCCBRK refused with this errno
  uint64_t breakCallUs = 0;     // TIOCSBRK sends a break of this length by itself, and blocks
  uint64_t latencyUs = 0;       // received bytes held this long unless ASYNC_LOW_LATENCY
  bool serialInfo = false;      // TIOCGSERIAL/TIOCSSERIAL work (else ENOTTY)
  int serialInfoSetError = 0;   // TIOCSSERIAL refused with this errno
  int serialFlags = 0;
  bool errorCounts = false;     // TIOCGICOUNT works (else ENOTTY)
  serial_icounter_struct icount{};
  uint64_t closingWaitUs = 30'000'000;  // close() waits this long for bytes the line cannot send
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
  // Bytes still on their way (queue or FIFO) when the settings changed or a
  // break began: they go out at another rate or are cut, so the far end
  // gets garbage.
  std::vector<uint8_t> garbled;
  uint32_t lineRate = 0;   // the rate the line really runs at
  bool closedInBackground = false;
  int serialSets = 0;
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
  // The longest a single line wait slept without the line or a wake-up ending it.
  uint64_t longestQuietUs = 0;

  // --- TtyIo ----------------------------------------------------------------
  int Open(const char* path, int flags) override;
  int Close(int fd) override;
  int CloseWithin(int fd, int limitMs) override;
  int GetSerialInfo(int fd, serial_struct& info) override;
  int SetSerialInfo(int fd, const serial_struct& info) override;
  int GetErrorCounts(int fd, serial_icounter_struct& counts) override;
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
  WaitEnd WaitLine(int fd, short events, uint64_t deadlineUs, short& revents) override;

 private:
  void Update();
  bool Gone() const { return clock.NowUs() >= vanishUs; }
  int Refuse(int error);
  uint64_t ByteUs() const;
  bool Sending() const;
  uint64_t HoldUs() const;
  size_t Counted() const;
  void GarbleInFlight();
  // Blocks as close() does: until the queue is on the wire, at most the
  // closing wait, at most `limitUs`. True when the close had to give up.
  bool CloseWait(uint64_t limitUs);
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

// What the drivers of the four common USB-serial chips do, and a port that
// another program left with hardware flow control. Each test applies the
// profile that shows the fault it guards against.
struct AdapterProfile {
  const char* name;
  std::function<void(FakeTtyIo&)> apply;
};
// ftdi_sio: 3 MHz / (n + k/8), the rate asked read back, 9600 for a rate it
// cannot make; 16 ms latency timer; a FIFO of 128 bytes; counts errors.
AdapterProfile Ftdi();
// pl2303: its table of standard rates, else 12 MHz * 32 / (m * 4^e) with a
// 9-bit m, written back; no break (clones): EINVAL. 256-byte FIFO.
AdapterProfile Pl2303();
// ch341: 12 MHz / (8^p * d), 2 <= d <= 256; a break it simulates for about
// 200 ms inside the call; 32-byte FIFO.
AdapterProfile Ch340();
// cp210x: its table of rates, the nearest written back; 576-byte FIFO.
AdapterProfile Cp210x();
// A port left by another program with CRTSCTS, on a three-wire cable: CTS low.
AdapterProfile LeftoverRtsCts();
// A queue nothing drains (a stalled adapter): its transfers stay counted,
// and a flush does not reach them.
AdapterProfile StalledQueue();
