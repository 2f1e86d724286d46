// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/termios_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>

#include "link/clock.h"
#include "link/wait.h"
#include "link/output_drain.h"

namespace {

constexpr uint64_t kForeverUs = UINT64_MAX;

uint64_t AfterMs(uint64_t fromUs, uint32_t ms) { return fromUs + uint64_t{ms} * kClockUsPerMs; }

bool Transient(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

struct BaudCode {
  tcflag_t code;
  uint32_t rate;
};
constexpr BaudCode kBaudCodes[] = {
    {B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},
    {B150, 150},       {B200, 200},       {B300, 300},       {B600, 600},
    {B1200, 1200},     {B1800, 1800},     {B2400, 2400},     {B4800, 4800},
    {B9600, 9600},     {B19200, 19200},   {B38400, 38400},   {B57600, 57600},
    {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
};

uint32_t OutputRate(const termios2& t) {
  tcflag_t code = t.c_cflag & CBAUD;
  if (code == BOTHER) return t.c_ospeed;
  for (const BaudCode& entry : kBaudCodes)
    if (entry.code == code) return entry.rate;
  return t.c_ospeed;
}

uint8_t ByteSize(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
  }
}

tcflag_t SizeFlag(uint8_t byteSize) {
  switch (byteSize) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

// Flow control off, as a Windows port starts and as the common serial
// libraries open a port: settings survive between opens, and CRTSCTS left by
// another program on a three-wire cable (CTS never rises) would keep every
// byte in the adapter and make close() wait 30 s for them.
void WithoutFlowControl(termios2& t) {
  t.c_cflag &= ~CRTSCTS;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
}

bool RateClose(uint32_t made, uint32_t asked, uint32_t percent) {
  const uint64_t off = made > asked ? made - asked : asked - made;
  return off * 100 <= uint64_t{asked} * percent;
}

// Binary transfers: nothing on the way in or out is translated, echoed,
// taken as a signal or as in-band flow control. XON/XOFF is cleared along
// with the rest: a tty's default has IXON on, and firmware bytes 0x11 and
// 0x13 would vanish.
void MakeRaw(termios2& t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IMAXBEL);
  WithoutFlowControl(t);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // Reads never block in the driver; the time-outs are ours, in poll().
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

bool IsRaw(const termios2& t) {
  return !(t.c_lflag & (ICANON | ECHO | ISIG)) && !(t.c_oflag & OPOST) &&
         !(t.c_iflag & (ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF));
}

}  // namespace

std::unique_ptr<TermiosDevice> TermiosDevice::Open(TtyIo& io, const std::string& path, SystemError& error) {
  // Non-blocking so that neither the open (carrier detect) nor any later
  // call can block in the driver; every wait is a poll() of our own.
  int fd = io.Open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = SystemError::Errno(errno);
    return nullptr;
  }
  auto giveUp = [&](int why) {
    error = SystemError::Errno(why);
    // The reason is the call that failed before; nothing was changed that
    // a failed close could leave behind.
    static_cast<void>(io.Close(fd));
    return nullptr;
  };
  termios2 original{};
  if (io.GetAttributes(fd, original) != 0) return giveUp(errno == EINVAL ? ENOTTY : errno);
  // The lock keeps out every program that locks as well (and a second
  // updater, also when run as root, which TIOCEXCL does not stop).
  if (io.Flock(fd, LOCK_EX | LOCK_NB) != 0) return giveUp(errno == EWOULDBLOCK ? EBUSY : errno);
  if (io.SetExclusive(fd, true) != 0) return giveUp(errno);
  termios2 working = original;
  WithoutFlowControl(working);
  if (io.SetAttributes(fd, working) != 0) return giveUp(errno);
  // Level converters powered from the handshake lines need DTR and RTS up,
  // as a Windows port has them after opening. A pty has no modem lines, so
  // a refusal is no failure.
  static_cast<void>(io.RaiseModemLines(fd, TIOCM_DTR | TIOCM_RTS));
  error = {};
  std::unique_ptr<TermiosDevice> device(new TermiosDevice(io, fd, original));
  device->RequestLowLatency();
  device->ReadErrorCounts();
  return device;
}

TermiosDevice::TermiosDevice(TtyIo& io, int fd, const termios2& original)
    : io(io), fd(fd), original(original), baudRate(OutputRate(original)) {}

// FTDI's latency timer holds a short reply up to 16 ms, about three times a
// block. Ordinary users may set the flag on ftdi_sio; a driver without
// serial info (ENOTTY, every pty) or a refusal (EPERM) leaves it as it is.
void TermiosDevice::RequestLowLatency() {
  serial_struct info{};
  if (io.GetSerialInfo(fd, info) != 0) return;
  if (info.flags & ASYNC_LOW_LATENCY) return;
  originalSerial = info;
  info.flags |= ASYNC_LOW_LATENCY;
  restoreSerialInfo = io.SetSerialInfo(fd, info) == 0;
}

TermiosDevice::~TermiosDevice() {
  // The FIFO's last bytes go out at the link's settings, not the restored ones.
  AwaitLineIdle();
  // Bytes still counted would make close() wait for them; everything the
  // link sent has left already.
  // The close goes on whatever each step below answers: the device goes
  // either way, and no one is left to act on a refusal.
  int queued = 0;
  if (io.OutputQueue(fd, queued) == 0 && queued > 0) static_cast<void>(io.Flush(fd, TCOFLUSH));
  if (restoreSerialInfo) static_cast<void>(io.SetSerialInfo(fd, originalSerial));
  static_cast<void>(io.SetAttributes(fd, original));
  static_cast<void>(io.SetExclusive(fd, false));
  // Whatever the adapter still holds (a stalled queue, flow control from the
  // restored settings), the caller is not held longer than this.
  static_cast<void>(io.CloseWithin(fd, kCloseLimitMs));
}

void TermiosDevice::AwaitLineIdle() { PauseUntilUs(lineIdleUs); }

void TermiosDevice::ReadErrorCounts() {
  if (!countsAvailable) return;
  serial_icounter_struct now{};
  if (io.GetErrorCounts(fd, now) != 0) {
    countsAvailable = false;  // ENOTTY/EINVAL: the driver keeps none; never ask again
    return;
  }
  if (!haveCounts) {
    openCounts = now;
    haveCounts = true;
  }
  // Counts since the open; the driver's run from when it was loaded.
  errors.frame = static_cast<uint32_t>(now.frame - openCounts.frame);
  errors.overrun = static_cast<uint32_t>(now.overrun - openCounts.overrun + now.buf_overrun -
                                         openCounts.buf_overrun);
  errors.parity = static_cast<uint32_t>(now.parity - openCounts.parity);
  errors.brk = static_cast<uint32_t>(now.brk - openCounts.brk);
}

bool TermiosDevice::GetLineErrors(LineErrorCounts& counts) {
  if (!haveCounts) return false;
  counts = errors;
  return true;
}

bool TermiosDevice::Fail(int error) {
  lastError = SystemError::Errno(error);
  return false;
}

// The device is gone (unplugged adapter, closed pty master): fail at once
// rather than wait out a time-out or spin on a descriptor that stays ready.
bool TermiosDevice::CheckSignals(short revents) {
  if (revents & (POLLHUP | POLLERR | POLLNVAL)) return Fail(EIO);
  return true;
}

bool TermiosDevice::SetQueueSizes(uint32_t, uint32_t) {
  // The tty layer's buffers are fixed and larger than anything the link queues.
  return true;
}

bool TermiosDevice::GetSettings(LineSettings& settings) {
  termios2 t{};
  if (io.GetAttributes(fd, t) != 0) return Fail(errno);
  settings.baudRate = OutputRate(t);
  settings.byteSize = ByteSize(t.c_cflag);
  settings.parity = !(t.c_cflag & PARENB) ? Parity::None
                    : (t.c_cflag & PARODD) ? Parity::Odd
                                           : Parity::Even;
  settings.stopBits = (t.c_cflag & CSTOPB) ? StopBits::Two : StopBits::One;
  settings.binary = IsRaw(t);
  settings.parityCheck = (t.c_iflag & INPCK) != 0;
  settings.abortOnError = abortOnError;
  baudRate = settings.baudRate;
  return true;
}

bool TermiosDevice::SetSettings(const LineSettings& settings) {
  // A tty cannot run a serial line in text mode the way the link would
  // need it, so only binary mode is offered.
  if (!settings.binary || settings.baudRate == 0 || settings.byteSize < 5 ||
      settings.byteSize > 8)
    return Fail(EINVAL);
  termios2 t{};
  if (io.GetAttributes(fd, t) != 0) return Fail(errno);
  const termios2 before = t;
  MakeRaw(t);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CBAUD | CIBAUD);
  t.c_cflag |= SizeFlag(settings.byteSize) | CREAD | CLOCAL;
  if (settings.parity != Parity::None) t.c_cflag |= PARENB;
  if (settings.parity == Parity::Odd) t.c_cflag |= PARODD;
  if (settings.stopBits == StopBits::Two) t.c_cflag |= CSTOPB;
  if (settings.parityCheck)
    t.c_iflag |= INPCK;
  else
    t.c_iflag &= ~INPCK;
  // Any rate, also one without a B-constant, as a plain number; input follows output
  // because the input speed bits are left at 0.
  t.c_cflag |= BOTHER;
  t.c_ospeed = settings.baudRate;
  t.c_ispeed = settings.baudRate;
  AwaitLineIdle();
  if (io.SetAttributes(fd, t) != 0) return Fail(errno);
  // Adapters make a rate from their own divisors, and some fall back to
  // 9600 for one they cannot make; the drivers that know write back what
  // they set. Off by more than a UART tolerates, the line is useless: go
  // back to the settings before and report the change as failed.
  termios2 made{};
  if (io.GetAttributes(fd, made) != 0) return Fail(errno);
  if (!RateClose(OutputRate(made), settings.baudRate, kRateTolerancePercent)) {
    // The change has failed either way; this only tries to undo it.
    static_cast<void>(io.SetAttributes(fd, before));
    return Fail(EINVAL);
  }
  baudRate = settings.baudRate;
  abortOnError = settings.abortOnError;
  return true;
}

bool TermiosDevice::ClearError(QueueCounts& counts) {
  // No sticky error state to clear on a tty: this only reads the counts,
  // and the driver's line error counts where it has them.
  ReadErrorCounts();
  int in = 0, out = 0;
  if (io.InputQueue(fd, in) != 0) return Fail(errno);
  if (io.OutputQueue(fd, out) != 0) return Fail(errno);
  counts.inQueue = static_cast<uint32_t>(std::max(in, 0));
  counts.outQueue = static_cast<uint32_t>(std::max(out, 0));
  return true;
}

bool TermiosDevice::Purge(Queue queue) {
  if (io.Flush(fd, queue == Queue::Input ? TCIFLUSH : TCOFLUSH) != 0) return Fail(errno);
  return true;
}

bool TermiosDevice::GetTimeouts(Timeouts& result) {
  result = timeouts;
  return true;
}

bool TermiosDevice::SetTimeouts(const Timeouts& value) {
  timeouts = value;
  return true;
}

// Before the first byte only the total time-out limits the wait; after it,
// also the interval since the latest byte. Returns true on a short read too;
// false only when the device refused the read or went away.
// A stop ends the read as a time-out would: the link tells the two apart.
bool TermiosDevice::Read(uint8_t* buffer, size_t count, size_t& got) {
  got = 0;
  uint32_t totalMs = 0;
  const bool limited =
      TotalLimit(timeouts.readTotalMultiplier, timeouts.readTotalConstant, count, totalMs);
  const uint64_t totalEnd = limited ? AfterMs(NowUs(), totalMs) : kForeverUs;
  uint64_t deadline = totalEnd;
  while (got < count) {
    ssize_t n = io.Read(fd, buffer + got, count - got);
    if (n < 0 && !Transient(errno)) return Fail(errno);
    if (n > 0) {
      got += static_cast<size_t>(n);
      if (timeouts.readInterval != 0) deadline = std::min(totalEnd, AfterMs(NowUs(), timeouts.readInterval));
      continue;
    }
    // Nothing waiting: one sleep until a byte comes or the time-outs end it.
    short revents = 0;
    const WaitEnd end = io.WaitLine(fd, POLLIN, deadline, revents);
    if (end != WaitEnd::Ready) return true;
    if (!CheckSignals(revents)) return false;
  }
  return true;
}

// Passes all bytes to the driver, then waits for them to leave it: a plain
// write() returns while they still sit in the output queue, where a discard
// of that queue right after (as the link does after every acknowledgement)
// would destroy them. Limited by the write time-out over both phases; on
// time-out `written` counts the bytes that did leave and the call succeeds.
bool TermiosDevice::Write(const uint8_t* buffer, size_t count, size_t& written) {
  written = 0;
  uint32_t limitMs = 0;
  const bool limited =
      TotalLimit(timeouts.writeTotalMultiplier, timeouts.writeTotalConstant, count, limitMs);
  const uint32_t start = NowMs();
  const uint64_t startUs = NowUs();
  const uint64_t deadline = limited ? AfterMs(startUs, limitMs) : kForeverUs;
  size_t sent = 0;
  while (sent < count) {
    ssize_t n = io.Write(fd, buffer + sent, count - sent);
    if (n < 0 && !Transient(errno)) return Fail(errno);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    // The driver is full: one sleep until it has room or the limit ends it.
    short revents = 0;
    const WaitEnd end = io.WaitLine(fd, POLLOUT, deadline, revents);
    if (end != WaitEnd::Ready) break;
    if (!CheckSignals(revents)) return false;
  }
  int queued = 0;
  if (!AwaitDrain(start, limited, limitMs, queued)) return false;
  written = sent - std::min(sent, static_cast<size_t>(queued));
  // What did not leave in time must not leave later, in the middle of
  // whatever the link does next: the caller sees a short write.
  // A refused discard leaves nothing better to do: the short write is reported.
  if (written < sent) static_cast<void>(io.Flush(fd, TCOFLUSH));
  // From the write's start, every byte takes its 10 bit times on the line.
  lineIdleUs = std::max(lineIdleUs, startUs) + LineTimeUs(written, baudRate);
  return true;
}

// tcdrain() would do this without a time-out; a line held by flow control
// would then hang the program.
bool TermiosDevice::AwaitDrain(uint32_t startMs, bool limited, uint32_t limitMs, int& queued) {
  uint32_t left = 0;
  const bool ok = AwaitOutputDrain(startMs, limited, limitMs, baudRate, [this](uint32_t& count) {
    int value = 0;
    if (io.OutputQueue(fd, value) != 0) return Fail(errno);
    count = static_cast<uint32_t>(std::max(value, 0));
    return true;
  }, left);
  queued = static_cast<int>(left);
  return ok;
}

bool TermiosDevice::SetBreak() {
  AwaitLineIdle();
  // A driver without break support refuses (ENOTTY, EINVAL, EIO): reported,
  // so the caller and the trace can say so.
  if (io.Break(fd, true) != 0) return Fail(errno);
  return true;
}

bool TermiosDevice::ClearBreak() {
  if (io.Break(fd, false) != 0) return Fail(errno);
  return true;
}
