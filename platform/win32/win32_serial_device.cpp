// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/win32/win32_serial_device.h"

#include <algorithm>

#include "link/clock.h"
#include "link/output_drain.h"

namespace {

static_assert(kNoIdleSliceMs == INFINITE, "no idle hook: a transfer is waited for in one piece");

BYTE ParityCode(Parity parity) {
  switch (parity) {
    case Parity::Odd: return ODDPARITY;
    case Parity::Even: return EVENPARITY;
    default: return NOPARITY;
  }
}

Parity ParityOf(BYTE code) {
  switch (code) {
    case ODDPARITY: return Parity::Odd;
    case EVENPARITY: return Parity::Even;
    default: return Parity::None;
  }
}

// The line as the camera needs it, whatever another program left behind: no
// hardware or XON/XOFF flow control (a three-wire cable never raises CTS or
// DSR, and firmware bytes 0x11 and 0x13 must pass), DTR and RTS on (level
// converters may draw their power from them), nothing replaced or dropped.
void ClearFlowControl(DCB& dcb) {
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
}

}  // namespace

std::unique_ptr<Win32SerialDevice> Win32SerialDevice::Open(CommIo& io, const std::wstring& path,
                                                           int& error) {
  HANDLE handle = io.Open(path);
  if (handle == INVALID_HANDLE_VALUE) {
    error = static_cast<int>(io.LastError());
    return nullptr;
  }
  auto giveUp = [&](DWORD why) {
    error = static_cast<int>(why);
    io.Close(handle);
    return nullptr;
  };
  // A mapped name whose device is missing opens, and only fails here.
  DCB original{};
  if (!io.GetCommState(handle, original)) return giveUp(io.LastError());
  COMMTIMEOUTS originalTimeouts{};
  if (!io.GetCommTimeouts(handle, originalTimeouts)) return giveUp(io.LastError());
  HANDLE event = io.NewEvent();
  if (event == nullptr) return giveUp(io.LastError());
  // Opening a Windows port raises DTR and RTS anyway; a port that another
  // program left with them off gets them back. Not every driver has modem
  // lines (a pty under Wine refuses), so a refusal is no failure.
  io.EscapeCommFunction(handle, SETDTR);
  io.EscapeCommFunction(handle, SETRTS);
  error = 0;
  return std::unique_ptr<Win32SerialDevice>(
      new Win32SerialDevice(io, handle, event, original, originalTimeouts));
}

Win32SerialDevice::Win32SerialDevice(CommIo& io, HANDLE handle, HANDLE event, const DCB& original,
                                     const COMMTIMEOUTS& originalTimeouts)
    : io(io),
      handle(handle),
      event(event),
      original(original),
      originalTimeouts(originalTimeouts),
      current(originalTimeouts),
      baudRate(original.BaudRate) {}

Win32SerialDevice::~Win32SerialDevice() {
  // The transmit queue is not purged: everything the link sent has left
  // already, and bytes still queued must not be cut short.
  io.SetCommState(handle, original);
  io.SetCommTimeouts(handle, originalTimeouts);
  io.Close(handle);
  io.DeleteEvent(event);
}

bool Win32SerialDevice::Fail() { return FailWith(io.LastError()); }

bool Win32SerialDevice::FailWith(DWORD error) {
  lastError = static_cast<int>(error);
  return false;
}

bool Win32SerialDevice::SetQueueSizes(uint32_t input, uint32_t output) {
  if (!io.SetupComm(handle, input, output)) return Fail();
  return true;
}

bool Win32SerialDevice::GetSettings(LineSettings& settings) {
  DCB dcb{};
  if (!io.GetCommState(handle, dcb)) return Fail();
  settings.baudRate = dcb.BaudRate;
  settings.byteSize = dcb.ByteSize;
  settings.parity = ParityOf(dcb.Parity);
  settings.stopBits = dcb.StopBits == ONESTOPBIT ? StopBits::One : StopBits::Two;
  settings.binary = dcb.fBinary != FALSE;
  settings.parityCheck = dcb.fParity != FALSE;
  settings.abortOnError = dcb.fAbortOnError != FALSE;
  baudRate = dcb.BaudRate;
  return true;
}

bool Win32SerialDevice::SetSettings(const LineSettings& settings) {
  // Windows serial drivers only do binary transfers.
  if (!settings.binary || settings.baudRate == 0 || settings.byteSize < 5 ||
      settings.byteSize > 8)
    return FailWith(ERROR_INVALID_PARAMETER);
  DCB dcb{};
  if (!io.GetCommState(handle, dcb)) return Fail();
  dcb.BaudRate = settings.baudRate == kAskedRateCode4 ? kLineRateCode4 : settings.baudRate;
  dcb.ByteSize = settings.byteSize;
  dcb.Parity = ParityCode(settings.parity);
  dcb.StopBits = settings.stopBits == StopBits::One ? ONESTOPBIT : TWOSTOPBITS;
  dcb.fBinary = TRUE;
  dcb.fParity = settings.parityCheck ? TRUE : FALSE;
  dcb.fAbortOnError = settings.abortOnError ? TRUE : FALSE;
  ClearFlowControl(dcb);
  if (!io.SetCommState(handle, dcb)) return Fail();
  baudRate = dcb.BaudRate;
  return true;
}

bool Win32SerialDevice::ClearError(QueueCounts& counts) {
  DWORD errors = 0;
  COMSTAT status{};
  if (!io.ClearCommError(handle, errors, status)) return Fail();
  counts.inQueue = status.cbInQue;
  counts.outQueue = status.cbOutQue;
  return true;
}

bool Win32SerialDevice::Purge(Queue queue) {
  if (!io.PurgeComm(handle, queue == Queue::Input ? PURGE_RXCLEAR : PURGE_TXCLEAR)) return Fail();
  return true;
}

bool Win32SerialDevice::GetTimeouts(Timeouts& result) {
  const COMMTIMEOUTS& t = current;
  result.readInterval = t.ReadIntervalTimeout;
  result.readTotalMultiplier = t.ReadTotalTimeoutMultiplier;
  result.readTotalConstant = t.ReadTotalTimeoutConstant;
  result.writeTotalMultiplier = t.WriteTotalTimeoutMultiplier;
  result.writeTotalConstant = t.WriteTotalTimeoutConstant;
  return true;
}

// The link's rules are the driver's own: the values go to it as they are.
bool Win32SerialDevice::SetTimeouts(const Timeouts& value) {
  COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = value.readInterval;
  t.ReadTotalTimeoutMultiplier = value.readTotalMultiplier;
  t.ReadTotalTimeoutConstant = value.readTotalConstant;
  t.WriteTotalTimeoutMultiplier = value.writeTotalMultiplier;
  t.WriteTotalTimeoutConstant = value.writeTotalConstant;
  if (t.ReadIntervalTimeout == current.ReadIntervalTimeout &&
      t.ReadTotalTimeoutMultiplier == current.ReadTotalTimeoutMultiplier &&
      t.ReadTotalTimeoutConstant == current.ReadTotalTimeoutConstant &&
      t.WriteTotalTimeoutMultiplier == current.WriteTotalTimeoutMultiplier &&
      t.WriteTotalTimeoutConstant == current.WriteTotalTimeoutConstant)
    return true;
  if (!io.SetCommTimeouts(handle, t)) return Fail();
  current = t;
  return true;
}

// Starts the transfer and waits for its end one idle slice at a time (the
// hook's slice, or all at once without one); the driver ends it by the
// time-outs in force. A failed wait cancels the transfer, which must end
// before its buffer may go.
bool Win32SerialDevice::Transfer(bool write, void* buffer, DWORD count, DWORD& moved) {
  moved = 0;
  OVERLAPPED overlapped{};
  overlapped.hEvent = event;
  const BOOL done = write ? io.WriteFile(handle, buffer, count, overlapped)
                          : io.ReadFile(handle, buffer, count, overlapped);
  if (!done) {
    const DWORD error = io.LastError();
    if (error != ERROR_IO_PENDING) return FailWith(error);
    for (;;) {
      // One wait for the whole transfer when no hook needs to run.
      const DWORD waited = io.Wait(overlapped, IdleSliceMs());
      if (waited == WAIT_OBJECT_0) break;
      if (waited != WAIT_TIMEOUT) {
        const DWORD why = io.LastError();
        io.Cancel(handle, overlapped);
        io.Wait(overlapped, INFINITE);
        return FailWith(why);
      }
      RunIdleHook();
    }
  }
  if (!io.TransferResult(handle, overlapped, moved)) return Fail();
  return true;
}

// Returns when `count` bytes have come or the driver's read time-outs have
// passed; a short read is no failure.
bool Win32SerialDevice::Read(uint8_t* buffer, size_t count, size_t& got) {
  got = 0;
  if (count == 0) return true;
  DWORD moved = 0;
  const bool ok = Transfer(false, buffer, static_cast<DWORD>(count), moved);
  got = moved;
  return ok;
}

// Passes the bytes to the driver, then waits for its output queue to empty:
// a discard of that queue right after (as the link does after every
// acknowledgement) would otherwise destroy them. Limited by the write
// time-out over both phases; on time-out `written` counts the bytes that did
// leave and the call succeeds.
bool Win32SerialDevice::Write(const uint8_t* buffer, size_t count, size_t& written) {
  written = 0;
  if (count == 0) return true;
  const COMMTIMEOUTS& t = current;
  uint32_t limitMs = 0;
  const bool limited =
      TotalLimit(t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant, count, limitMs);
  const uint32_t start = NowMs();
  DWORD moved = 0;
  if (!Transfer(true, const_cast<uint8_t*>(buffer), static_cast<DWORD>(count), moved)) return false;
  DWORD queued = 0;
  if (!AwaitDrain(start, limited, limitMs, queued)) return false;
  written = moved - std::min(moved, queued);
  return true;
}

bool Win32SerialDevice::AwaitDrain(uint32_t startMs, bool limited, uint32_t limitMs, DWORD& queued) {
  uint32_t left = 0;
  const bool ok = AwaitOutputDrain(startMs, limited, limitMs, baudRate, [this](uint32_t& count) {
    DWORD errors = 0;
    COMSTAT status{};
    if (!io.ClearCommError(handle, errors, status)) return Fail();
    count = status.cbOutQue;
    return true;
  }, left);
  queued = left;
  return ok;
}

bool Win32SerialDevice::SetBreak() {
  if (!io.SetCommBreak(handle)) return Fail();
  return true;
}

bool Win32SerialDevice::ClearBreak() {
  if (!io.ClearCommBreak(handle)) return Fail();
  return true;
}
