// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/win32/win32_serial_device.h"

#include <algorithm>

#include "link/clock.h"
#include "link/output_drain.h"

namespace {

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
                                                           SystemError& error) {
  HANDLE handle = io.Open(path);
  if (handle == INVALID_HANDLE_VALUE) {
    error = SystemError::Windows(io.LastError());
    return nullptr;
  }
  auto giveUp = [&](DWORD why) {
    error = SystemError::Windows(why);
    // The reason is the call that failed before; nothing was changed that
    // a failed close could leave behind.
    static_cast<void>(io.Close(handle));
    return nullptr;
  };
  // A mapped name whose device is missing opens, and only fails here.
  DCB original{};
  if (!io.GetCommState(handle, original)) return giveUp(io.LastError());
  COMMTIMEOUTS originalTimeouts{};
  if (!io.GetCommTimeouts(handle, originalTimeouts)) return giveUp(io.LastError());
  // Opening a Windows port raises DTR and RTS anyway; a port that another
  // program left with them off gets them back. Not every driver has modem
  // lines (a pty under Wine refuses), so a refusal is no failure.
  static_cast<void>(io.EscapeCommFunction(handle, SETDTR));
  static_cast<void>(io.EscapeCommFunction(handle, SETRTS));
  const HANDLE event = io.NewEvent();
  if (event == nullptr) return giveUp(io.LastError());
  error = {};
  return std::unique_ptr<Win32SerialDevice>(
      new Win32SerialDevice(io, handle, event, original, originalTimeouts));
}

Win32SerialDevice::Win32SerialDevice(CommIo& io, HANDLE handle, HANDLE event, const DCB& original,
                                     const COMMTIMEOUTS& originalTimeouts)
    : io(io),
      handle(handle),
      original(original),
      originalTimeouts(originalTimeouts),
      current(originalTimeouts),
      driver(originalTimeouts),
      baudRate(original.BaudRate) {
  transfer.hEvent = event;
}

Win32SerialDevice::~Win32SerialDevice() {
  // The transmit queue is not purged: everything the link sent has left
  // already, and bytes still queued must not be cut short. The close goes on
  // whatever each step answers: the device goes either way, and no one is
  // left to act on a refusal.
  static_cast<void>(io.SetCommState(handle, original));
  static_cast<void>(io.SetCommTimeouts(handle, originalTimeouts));
  static_cast<void>(io.Close(handle));
  static_cast<void>(io.Close(transfer.hEvent));
}

bool Win32SerialDevice::Fail() { return FailWith(io.LastError()); }

bool Win32SerialDevice::FailWith(DWORD error) {
  lastError = SystemError::Windows(error);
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

// Given to the driver by the next transfer that needs them.
bool Win32SerialDevice::SetTimeouts(const Timeouts& value) {
  current.ReadIntervalTimeout = value.readInterval;
  current.ReadTotalTimeoutMultiplier = value.readTotalMultiplier;
  current.ReadTotalTimeoutConstant = value.readTotalConstant;
  current.WriteTotalTimeoutMultiplier = value.writeTotalMultiplier;
  current.WriteTotalTimeoutConstant = value.writeTotalConstant;
  return true;
}

// The write limit is kept by the wait for the write (Write), never by the
// driver: under Wine 8 an overlapped write under a write time-out is a trip
// to its server, 0.69 ms (median of 200 8-byte writes to a pty), without
// one it is written at once, 0.25 ms; about three writes go out per block.
bool Win32SerialDevice::Drive(COMMTIMEOUTS wanted) {
  wanted.WriteTotalTimeoutMultiplier = 0;
  wanted.WriteTotalTimeoutConstant = 0;
  if (wanted.ReadIntervalTimeout == driver.ReadIntervalTimeout &&
      wanted.ReadTotalTimeoutMultiplier == driver.ReadTotalTimeoutMultiplier &&
      wanted.ReadTotalTimeoutConstant == driver.ReadTotalTimeoutConstant &&
      wanted.WriteTotalTimeoutMultiplier == driver.WriteTotalTimeoutMultiplier &&
      wanted.WriteTotalTimeoutConstant == driver.WriteTotalTimeoutConstant)
    return true;
  if (!io.SetCommTimeouts(handle, wanted)) return Fail();
  driver = wanted;
  return true;
}

bool Win32SerialDevice::Finish(BOOL done, uint64_t deadlineUs, DWORD& moved) {
  if (done) return true;
  DWORD error = io.LastError();
  if (error == ERROR_IO_PENDING) {
    if (io.AwaitTransfer(handle, transfer, deadlineUs) != WaitEnd::Ready) {
      // What moved until the driver gave the transfer back is counted; after
      // a stop the link sees it and goes no further.
      if (io.CancelTransfer(handle, transfer, moved)) return true;
      return Fail();
    }
    if (io.TransferResult(handle, transfer, moved)) return true;
    error = io.LastError();
  }
  // Wine fails a read that its total time-out ended with nothing with
  // ERROR_TIMEOUT, where Windows reports success and no bytes.
  if (error == ERROR_TIMEOUT) return true;
  return FailWith(error);
}

// Returns when `count` bytes have come or the link's read time-outs have
// passed, as the driver counts them: one transfer under the link's own
// time-outs. A short read is no failure.
bool Win32SerialDevice::Read(uint8_t* buffer, size_t count, size_t& got) {
  got = 0;
  if (count == 0) return true;
  DWORD wanted = static_cast<DWORD>(std::min<size_t>(count, MAXDWORD));
  if (current.ReadIntervalTimeout == MAXDWORD && current.ReadTotalTimeoutMultiplier == 0 &&
      current.ReadTotalTimeoutConstant == 0) {
    // What is there, at once: Wine keeps an overlapped read under these
    // time-outs waiting for a byte, so only what has come is asked for.
    DWORD errors = 0;
    COMSTAT status{};
    if (!io.ClearCommError(handle, errors, status)) return Fail();
    wanted = std::min(wanted, status.cbInQue);
    if (wanted == 0) return true;
  }
  if (!Drive(current)) return false;
  DWORD moved = 0;
  // The driver's own time-outs end it.
  const bool ok = Finish(io.ReadFile(handle, buffer, wanted, moved, transfer), UINT64_MAX, moved);
  got = std::min(moved, wanted);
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
  const DWORD wanted = static_cast<DWORD>(std::min<size_t>(count, MAXDWORD));
  uint32_t limitMs = 0;
  const bool limited =
      TotalLimit(current.WriteTotalTimeoutMultiplier, current.WriteTotalTimeoutConstant, wanted, limitMs);
  const uint32_t start = NowMs();
  const uint64_t deadlineUs = limited ? NowUs() + uint64_t{limitMs} * kClockUsPerMs : UINT64_MAX;
  if (!Drive(current)) return false;
  DWORD sent = 0;
  if (!Finish(io.WriteFile(handle, buffer, wanted, sent, transfer), deadlineUs, sent)) return false;
  sent = std::min(sent, wanted);
  DWORD queued = 0;
  if (!AwaitDrain(start, limited, limitMs, queued)) return false;
  written = sent - std::min(sent, queued);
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
