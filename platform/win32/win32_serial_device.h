// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "link/serial_device.h"
#include "platform/win32/comm_io.h"

// A serial device on the Win32 communications API, with the semantics the
// camera link was written for: exclusive use, binary 8N1, reads bounded by
// the driver's interval and total time-outs, and writes that return only once
// the bytes have left the driver's queue. Each transfer is one overlapped
// request; a read runs under the link's own read time-outs, which the driver
// keeps, a write is cancelled at the link's write limit. Each is waited for
// together with the program's wake-up (CommIo::AwaitTransfer), and a stop
// cancels it. The driver is given the link's time-outs only when
// they differ from what it holds (under Wine each change is a trip to its
// server).
class Win32SerialDevice final : public SerialDevice {
 public:
  // The camera's own rate for speed code 4: it is asked for 57600 bit/s, and
  // 56000 is a rate most UARTs cannot make exactly.
  static constexpr uint32_t kAskedRateCode4 = 56000;
  static constexpr uint32_t kLineRateCode4 = 57600;

  // Opens `path` (for example \\.\COM3) for exclusive read/write. Null on
  // failure with GetLastError() in `error`: ERROR_FILE_NOT_FOUND missing,
  // ERROR_ACCESS_DENIED in use; a name that opens but is no serial port (or
  // whose device is gone) fails in GetCommState with that call's error.
  [[nodiscard]] static std::unique_ptr<Win32SerialDevice> Open(CommIo& io, const std::wstring& path,
                                                               SystemError& error);
  // Restores the settings and time-outs found at open and closes the device.
  ~Win32SerialDevice() override;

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

 private:
  Win32SerialDevice(CommIo& io, HANDLE handle, HANDLE event, const DCB& original,
                    const COMMTIMEOUTS& originalTimeouts);
  bool Fail();
  bool FailWith(DWORD error);
  // Gives the driver `wanted` unless it holds that already.
  bool Drive(COMMTIMEOUTS wanted);
  // Ends a transfer that ReadFile or WriteFile answered `done` for: waits
  // while it is under way, cancels it at `deadlineUs` or on a stop; `moved`
  // is what moved.
  bool Finish(BOOL done, uint64_t deadlineUs, DWORD& moved);
  // Sleeps while the output queue empties, at most until `limitMs` after
  // `startMs` when `limited`; `queued` is what is left when it returns.
  bool AwaitDrain(uint32_t startMs, bool limited, uint32_t limitMs, DWORD& queued);

  CommIo& io;
  HANDLE handle;
  DCB original;
  COMMTIMEOUTS originalTimeouts;
  // The link's time-outs, as it set them.
  COMMTIMEOUTS current;
  // What the driver holds.
  COMMTIMEOUTS driver;
  // The one transfer under way at a time, with its event.
  OVERLAPPED transfer{};
  uint32_t baudRate;
  SystemError lastError;
};
