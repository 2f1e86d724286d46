// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <memory>
#include <string>

#include "link/serial_device.h"
#include "platform/port_lock.h"
#include "platform/tty_io.h"

// A serial device on a POSIX tty, with the semantics the camera link was
// written for: exclusive use, raw 8N1 at any rate, reads bounded by an
// interval and a total time-out, and writes that return only once the bytes
// have left the driver. Every wait is one sleep to its deadline on the tty and
// the run's wake-up together (TtyIo::WaitLine), so a test drives it on a
// virtual clock and a stop ends the wait at once.
class TermiosDevice final : public SerialDevice {
 public:
  // Opens `path` for exclusive read/write. Null on failure with the errno in
  // `error`: ENOENT missing, EACCES no permission, EBUSY in use, ENOTTY not a
  // serial device.
  [[nodiscard]] static std::unique_ptr<TermiosDevice> Open(TtyIo& io, const std::string& path, SystemError& error);
  // Restores the settings found at open and closes the device.
  ~TermiosDevice() override;
  // The port's lock file goes right after the device is closed.
  void ReleaseAtClose(std::unique_ptr<PortLock> portLock) { lock = std::move(portLock); }

  bool SetQueueSizes(uint32_t input, uint32_t output) override;
  bool GetSettings(LineSettings& settings) override;
  bool SetSettings(const LineSettings& settings) override;
  bool ClearError(QueueCounts& counts) override;
  bool Purge(Queue queue) override;
  bool GetTimeouts(Timeouts& timeouts) override;
  bool SetTimeouts(const Timeouts& timeouts) override;
  bool Read(uint8_t* buffer, size_t count, size_t& got) override;
  bool Write(const uint8_t* buffer, size_t count, size_t& written) override;
  bool SetBreak() override;
  bool ClearBreak() override;
  SystemError LastError() const override { return lastError; }
  bool GetLineErrors(LineErrorCounts& counts) override;

  // Longest that closing the device may hold the caller.
  static constexpr int kCloseLimitMs = 500;
  // A rate read back further than this from the one asked is a failed change.
  static constexpr uint32_t kRateTolerancePercent = 2;

 private:
  TermiosDevice(TtyIo& io, int fd, const termios2& original);
  // Asks the driver for low latency (FTDI's 16 ms timer down to 1 ms).
  void RequestLowLatency();
  void ReadErrorCounts();
  // Waits until the last byte written has had its line time: the adapter's
  // FIFO, which neither TIOCOUTQ nor a discard reaches, may still hold it.
  void AwaitLineIdle();
  // Keeps errno `error` as the reason; returns false.
  bool Fail(int error);
  bool CheckSignals(short revents);
  // Sleeps while the output queue empties, at most until `limitMs` after
  // `startMs` when `limited`; `queued` is what is left when it returns.
  bool AwaitDrain(uint32_t startMs, bool limited, uint32_t limitMs, int& queued);

  // Declared first, so it is released after everything else.
  std::unique_ptr<PortLock> lock;
  TtyIo& io;
  int fd;
  termios2 original;
  // When the last byte written has left the line at the rate it went at.
  uint64_t lineIdleUs = 0;
  bool restoreSerialInfo = false;
  serial_struct originalSerial{};
  bool countsAvailable = true;  // until the driver refuses TIOCGICOUNT
  bool haveCounts = false;
  serial_icounter_struct openCounts{};
  LineErrorCounts errors;
  Timeouts timeouts;
  uint32_t baudRate;
  // No POSIX driver refuses I/O after a line error; kept so the settings
  // read back as they were applied.
  bool abortOnError = false;
  SystemError lastError;
};
