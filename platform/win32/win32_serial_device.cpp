// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/win32/win32_serial_device.h"

#include <algorithm>

#include "link/clock.h"
#include "link/output_drain.h"

namespace {

constexpr uint64_t kUsPerMs = 1000;
// How early a driver's total time-out may end a piece that brought bytes:
// Wine counts it on a tick that moves every 16 ms, Windows' timer is as
// coarse. A piece that ended earlier than that ended by the interval rule.
constexpr uint64_t kDriverTimerSlackUs = 16 * kUsPerMs;

// Milliseconds from `nowUs` to `untilUs`, rounded up, at least 1.
DWORD MsUntil(uint64_t nowUs, uint64_t untilUs) {
  if (untilUs <= nowUs) return 1;
  return static_cast<DWORD>(std::min<uint64_t>((untilUs - nowUs + kUsPerMs - 1) / kUsPerMs, MAXDWORD - 1));
}

// The longest a piece may block: one idle slice, 0 (no limit) without a hook.
DWORD SliceLimitMs() { return IdleSliceMs() == kNoIdleSliceMs ? 0 : IdleSliceMs(); }

// The shorter of two piece limits, 0 meaning none.
DWORD Shorter(DWORD a, DWORD b) {
  if (a == 0) return b;
  if (b == 0) return a;
  return std::min(a, b);
}

// The total limit of the next piece, which may last `neededMs` at most (0:
// no limit), when the driver holds `multiplier` and `constant`. What it holds
// serves as long as it is no longer than needed and not much shorter (a short
// leftover would make every later piece short): the pieces of a download
// then keep one setting.
DWORD PieceMs(DWORD multiplier, DWORD constant, DWORD neededMs) {
  if (neededMs == 0) return 0;
  const DWORD held = multiplier == 0 ? constant : 0;
  if (held != 0 && held <= neededMs && held >= neededMs / 2) return held;
  return neededMs;
}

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
  error = {};
  return std::unique_ptr<Win32SerialDevice>(
      new Win32SerialDevice(io, handle, original, originalTimeouts));
}

Win32SerialDevice::Win32SerialDevice(CommIo& io, HANDLE handle, const DCB& original,
                                     const COMMTIMEOUTS& originalTimeouts)
    : io(io),
      handle(handle),
      original(original),
      originalTimeouts(originalTimeouts),
      current(originalTimeouts),
      driver(originalTimeouts),
      baudRate(original.BaudRate) {}

Win32SerialDevice::~Win32SerialDevice() {
  // The transmit queue is not purged: everything the link sent has left
  // already, and bytes still queued must not be cut short. The close goes on
  // whatever each step answers: the device goes either way, and no one is
  // left to act on a refusal.
  static_cast<void>(io.SetCommState(handle, original));
  static_cast<void>(io.SetCommTimeouts(handle, originalTimeouts));
  static_cast<void>(io.Close(handle));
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

// Kept for the pieces of the next transfers, which the driver ends by them.
bool Win32SerialDevice::SetTimeouts(const Timeouts& value) {
  current.ReadIntervalTimeout = value.readInterval;
  current.ReadTotalTimeoutMultiplier = value.readTotalMultiplier;
  current.ReadTotalTimeoutConstant = value.readTotalConstant;
  current.WriteTotalTimeoutMultiplier = value.writeTotalMultiplier;
  current.WriteTotalTimeoutConstant = value.writeTotalConstant;
  return true;
}

bool Win32SerialDevice::Drive(const COMMTIMEOUTS& wanted) {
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

// Returns when `count` bytes have come or the link's read time-outs have
// passed; a short read is no failure. Each piece is a ReadFile that the
// driver ends at the piece's total limit or by the link's interval; a piece
// that brought bytes but ran to its limit did not end the interval, so the
// silence after it is counted from its end (a short answer may then end up
// to one interval later than the interval alone would end it, never
// earlier; a whole one ends when its last byte comes).
bool Win32SerialDevice::Read(uint8_t* buffer, size_t count, size_t& got) {
  got = 0;
  if (count == 0) return true;
  const COMMTIMEOUTS& t = current;
  const DWORD wanted = static_cast<DWORD>(count);
  DWORD moved = 0;
  if (t.ReadIntervalTimeout == MAXDWORD) {
    // Returns at once with what is there: one piece, the link's own rules.
    COMMTIMEOUTS piece = driver;
    piece.ReadIntervalTimeout = t.ReadIntervalTimeout;
    piece.ReadTotalTimeoutMultiplier = t.ReadTotalTimeoutMultiplier;
    piece.ReadTotalTimeoutConstant = t.ReadTotalTimeoutConstant;
    if (!Drive(piece)) return false;
    const BOOL ok = io.ReadFile(handle, buffer, wanted, moved);
    got = moved;
    return ok ? true : Fail();
  }
  uint32_t limitMs = 0;
  const bool limited = TotalLimit(t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant, count, limitMs);
  const uint64_t deadlineUs = NowUs() + uint64_t{limitMs} * kUsPerMs;
  const uint64_t intervalUs = uint64_t{t.ReadIntervalTimeout} * kUsPerMs;
  uint64_t quietSinceUs = 0;  // end of the latest piece that brought bytes
  DWORD have = 0;
  for (;;) {
    const uint64_t now = NowUs();
    DWORD needed = SliceLimitMs();
    if (limited) needed = Shorter(needed, MsUntil(now, deadlineUs));
    if (have > 0 && intervalUs != 0) needed = Shorter(needed, MsUntil(now, quietSinceUs + intervalUs));
    COMMTIMEOUTS piece = driver;
    piece.ReadIntervalTimeout = t.ReadIntervalTimeout;
    piece.ReadTotalTimeoutMultiplier = 0;
    piece.ReadTotalTimeoutConstant =
        PieceMs(driver.ReadTotalTimeoutMultiplier, driver.ReadTotalTimeoutConstant, needed);
    if (!Drive(piece)) return false;
    const BOOL ok = io.ReadFile(handle, buffer + have, wanted - have, moved);
    have += std::min(moved, wanted - have);
    got = have;
    if (!ok) return Fail();
    const uint64_t end = NowUs();
    if (have == wanted || (limited && end >= deadlineUs)) return true;
    // No limit of its own: only the interval rule ends such a piece.
    if (piece.ReadTotalTimeoutConstant == 0) return true;
    const uint64_t pieceUs = uint64_t{piece.ReadTotalTimeoutConstant} * kUsPerMs;
    if (moved > 0) {
      if (intervalUs != 0 && end - now + kDriverTimerSlackUs < pieceUs) return true;
      quietSinceUs = end;
    } else if (have > 0 && intervalUs != 0 && end - quietSinceUs >= intervalUs) {
      return true;
    }
    RunIdleHook();
  }
}

bool Win32SerialDevice::WritePieces(const uint8_t* buffer, DWORD count, bool limited, uint64_t deadlineUs,
                                    DWORD& sent) {
  sent = 0;
  for (;;) {
    const uint64_t now = NowUs();
    DWORD needed = SliceLimitMs();
    if (limited) needed = Shorter(needed, MsUntil(now, deadlineUs));
    COMMTIMEOUTS piece = driver;
    piece.WriteTotalTimeoutMultiplier = 0;
    piece.WriteTotalTimeoutConstant =
        PieceMs(driver.WriteTotalTimeoutMultiplier, driver.WriteTotalTimeoutConstant, needed);
    if (!Drive(piece)) return false;
    DWORD moved = 0;
    const BOOL ok = io.WriteFile(handle, buffer + sent, count - sent, moved);
    sent += std::min(moved, count - sent);
    if (!ok) return Fail();
    if (sent == count || piece.WriteTotalTimeoutConstant == 0) return true;
    if (limited && NowUs() >= deadlineUs) return true;
    RunIdleHook();
  }
}

// Passes the bytes to the driver, piece by piece, then waits for its output
// queue to empty: a discard of that queue right after (as the link does
// after every acknowledgement) would otherwise destroy them. Limited by the
// write time-out over both phases; on time-out `written` counts the bytes
// that did leave and the call succeeds.
bool Win32SerialDevice::Write(const uint8_t* buffer, size_t count, size_t& written) {
  written = 0;
  if (count == 0) return true;
  const COMMTIMEOUTS& t = current;
  uint32_t limitMs = 0;
  const bool limited =
      TotalLimit(t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant, count, limitMs);
  const uint32_t start = NowMs();
  const uint64_t deadlineUs = NowUs() + uint64_t{limitMs} * kUsPerMs;
  DWORD sent = 0;
  if (!WritePieces(buffer, static_cast<DWORD>(count), limited, deadlineUs, sent)) return false;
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
