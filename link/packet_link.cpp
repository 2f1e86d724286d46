// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "link/clock.h"
#include "link/duration.h"
#include "link/packet_link.h"
#include "link/wait.h"

using protocol::kBufferSize;

namespace {

// Everything in flight to or from the camera fits one buffer.
uint16_t ClampToBuffer(uint16_t count) { return static_cast<uint16_t>(std::min<size_t>(count, kBufferSize)); }

}  // namespace

PacketLink::PacketLink(SerialBackend& serialBackend) : backend(serialBackend) { MarkExchange(); }

void PacketLink::MarkExchange(uint32_t aheadMs) {
  lastExchangeUs = NowUs() + uint64_t{aheadMs} * kClockUsPerMs;
  lastExchangeTime = static_cast<uint32_t>(lastExchangeUs / kClockUsPerMs);
}

uint64_t PacketLink::LastExchangeUs() const {
  if (static_cast<uint32_t>(lastExchangeUs / kClockUsPerMs) == lastExchangeTime) return lastExchangeUs;
  // Set by its millisecond value alone: place it relative to the clock,
  // ahead or behind, in the 32-bit window around now.
  const uint64_t nowMs = NowUs() / kClockUsPerMs;
  const int64_t behindMs = static_cast<int32_t>(static_cast<uint32_t>(nowMs) - lastExchangeTime);
  const int64_t atMs = static_cast<int64_t>(nowMs) - behindMs;
  return atMs > 0 ? static_cast<uint64_t>(atMs) * kClockUsPerMs : 0;
}

// Destruction only lets go: the owner closes the port first when it wants the
// queues discarded.
PacketLink::~PacketLink() = default;

LinkResult PacketLink::OpenPort(int number) {
  // A second open would lose the first device; start from closed instead.
  static_cast<void>(ClosePort());  // always Ok
  lastOpenError = {};

  if (number < protocol::kFirstPort || number > protocol::kLastPort) {
    lastOpenError = SystemError::Errno(ENOENT);
    return LinkResult::PortError;
  }
  const std::string name = "COM" + std::to_string(number);

  SystemError error;
  std::unique_ptr<SerialDevice> device = backend.Open(name, error);
  if (!device) {
    lastOpenError = error;
    // Only POSIX refuses a port for want of permission; a Windows port
    // another program holds is ERROR_ACCESS_DENIED, which means in use.
    if (error.IsErrno(EACCES) || error.IsErrno(EPERM)) permissionDenied = true;
    return LinkResult::PortError;
  }
  // Any failure below closes the device when `device` goes out of scope.
  auto fail = [&](LinkResult result) {
    if (result == LinkResult::PortError) lastOpenError = device->LastError();
    return result;
  };

  if (!device->SetQueueSizes(kBufferSize, kBufferSize)) return fail(LinkResult::PortError);
  QueueCounts counts;
  if (!device->ClearError(counts)) return fail(LinkResult::PortError);

  std::unique_ptr<LineSettings> settings(new (std::nothrow) LineSettings);
  if (!settings) return fail(LinkResult::NoMemory);
  // Some drivers report stale settings right after the open.
  PauseMs(ToMs(protocol::kOpenSettle));
  if (!device->GetSettings(*settings)) return fail(LinkResult::PortError);

  settings->baudRate = protocol::kHostBaud[1];
  settings->byteSize = 8;
  settings->parity = Parity::None;
  settings->stopBits = StopBits::One;
  settings->binary = true;
  settings->parityCheck = false;
  settings->abortOnError = true;
  if (!device->SetSettings(*settings)) return fail(LinkResult::PortError);
  if (!device->ClearError(counts)) return fail(LinkResult::PortError);

  std::unique_ptr<uint8_t[]> transmit(new (std::nothrow) uint8_t[kBufferSize]());
  std::unique_ptr<uint8_t[]> reception(new (std::nothrow) uint8_t[kBufferSize]());
  if (!transmit || !reception) return fail(LinkResult::NoMemory);

  port = std::move(device);
  portNumber = number;
  transmitBuffer = std::move(transmit);
  receptionBuffer = std::move(reception);
  attemptsPerCommand = protocol::kAttemptsPerCommand;
  MarkExchange(ToMs(protocol::kCommandGap));
  hostSpeedCode = 1;
  return LinkResult::Ok;
}

LinkResult PacketLink::ClosePort() {
  if (!port) return LinkResult::Ok;
  PurgeQueues(2);
  port.reset();
  portNumber = 0;
  hostSpeedCode = 1;
  transmitBuffer.reset();
  receptionBuffer.reset();
  return LinkResult::Ok;
}

void PacketLink::PurgeQueues(int which) {
  if (!port) return;
  QueueCounts counts;
  if (!port->ClearError(counts)) return;
  bool failed = false;
  // Only a queue that holds something is discarded.
  if ((which == 1 || which == 2) && counts.inQueue > 0) failed |= !port->Purge(Queue::Input);
  if ((which == 0 || which == 2) && counts.outQueue > 0) failed |= !port->Purge(Queue::Output);
  // Nothing more can be done here if this fails as well: the next transfer
  // clears the error state again and reports what it finds.
  if (failed) static_cast<void>(port->ClearError(counts));
}

LinkResult PacketLink::SetHostSpeed(int code) {
  if (!port) return LinkResult::PortError;
  std::unique_ptr<LineSettings> settings(new (std::nothrow) LineSettings);
  if (!settings) return LinkResult::NoMemory;
  if (!port->GetSettings(*settings)) return LinkResult::PortError;
  if (!protocol::IsSpeedCode(code)) return LinkResult::BadArgument;

  settings->baudRate = protocol::kHostBaud[code];
  PurgeQueues(2);
  if (!port->SetSettings(*settings)) {
    QueueCounts counts;
    // Only so that the next transfer can run; the PortError is the outcome.
    static_cast<void>(port->ClearError(counts));
    return LinkResult::PortError;
  }
  hostSpeedCode = static_cast<int16_t>(code);
  return LinkResult::Ok;
}

LinkResult PacketLink::SetBreak(int state) {
  if (state != 0 && state != 1) return LinkResult::BadArgument;
  if (!port) return LinkResult::PortError;
  if (StopHolds()) return LinkResult::Cancelled;
  if (state == 0) return port->SetBreak() ? LinkResult::Ok : LinkResult::PortError;

  // The camera needs its time to come back after a break, whatever the host did.
  if (!port->ClearBreak()) {
    PauseMs(ToMs(protocol::kBreakRecovery));
    return LinkResult::PortError;
  }
  const LinkResult result = SetHostSpeed(1);
  PauseMs(ToMs(protocol::kBreakRecovery));
  return result;
}

LinkResult PacketLink::WriteOut(uint32_t budgetMs) {
  const LinkResult ready = AwaitOutputEmpty(budgetMs);
  return ready == LinkResult::Ok ? Transmit() : ready;
}

LinkResult PacketLink::AwaitOutputEmpty(uint32_t budgetMs) {
  if (!port || !transmitBuffer) return LinkResult::PortError;
  QueueCounts counts;
  if (!port->ClearError(counts)) return LinkResult::PortError;
  // One more millisecond for each byte still queued, on top of the budget.
  const uint32_t start = NowMs();
  const uint32_t limit = counts.outQueue + budgetMs;

  for (;;) {
    if (!port->ClearError(counts)) return LinkResult::PortError;
    if (counts.outQueue == 0) {
      Timeouts timeouts;
      if (!port->GetTimeouts(timeouts)) return LinkResult::PortError;
      timeouts.writeTotalMultiplier = ToMs(protocol::kWritePerByte);
      timeouts.writeTotalConstant = 0;
      return port->SetTimeouts(timeouts) ? LinkResult::Ok : LinkResult::PortError;
    }
    if (ElapsedMs(start, NowMs()) >= limit) return LinkResult::NoResponse;
    if (PauseUntilUs(NowUs() + kClockUsPerMs) == WaitEnd::Stop) return LinkResult::Cancelled;
  }
}

LinkResult PacketLink::Transmit() {
  if (!port || !transmitBuffer) return LinkResult::PortError;
  // Nothing more goes to the camera once the run is to stop.
  if (StopHolds()) return LinkResult::Cancelled;
  // Returns once the bytes have left the driver, or after 50 ms a byte.
  // Bytes that could not leave in that time (a line held by flow control, a
  // stalled adapter) never reached the camera: that is a time-out like a
  // reply that does not come, not a success.
  const uint16_t count = ClampToBuffer(transmitCount);
  size_t written = 0;
  if (port->Write(transmitBuffer.get(), count, written)) {
    if (written < count && StopHolds()) return LinkResult::Cancelled;
    return written >= count ? LinkResult::Ok : LinkResult::NoResponse;
  }
  QueueCounts counts;
  // Only so that the next transfer can run; the PortError is the outcome.
  static_cast<void>(port->ClearError(counts));
  return LinkResult::PortError;
}

LinkResult PacketLink::ReadIn(uint32_t timeoutMs) {
  if (!port || !receptionBuffer) return LinkResult::PortError;
  if (StopHolds()) return LinkResult::Cancelled;
  Timeouts timeouts;
  if (!port->GetTimeouts(timeouts)) return LinkResult::PortError;
  timeouts.readInterval = ToMs(protocol::kReadInterval);
  timeouts.readTotalMultiplier = 0;
  timeouts.readTotalConstant = timeoutMs;
  if (!port->SetTimeouts(timeouts)) return LinkResult::PortError;

  QueueCounts counts;
  if (!port->ClearError(counts)) return LinkResult::PortError;

  // Returns after expectedCount bytes, timeoutMs in total, or 30 ms without a
  // byte once the first has come.
  const uint16_t wanted = ClampToBuffer(expectedCount);
  size_t got = 0;
  const bool read = port->Read(receptionBuffer.get(), wanted, got);
  if (got < wanted) {
    // A stop ends the read where it is: what came is of no use any more.
    if (StopHolds()) return LinkResult::Cancelled;
    // A short answer leaves the rest of a packet behind: drop it.
    if (got > 0) {
      expectedCount = static_cast<uint16_t>(got);
      PurgeQueues(1);
    }
    return LinkResult::NoResponse;
  }
  if (read) return LinkResult::Ok;
  // Only so that the next transfer can run; the PortError is the outcome.
  static_cast<void>(port->ClearError(counts));
  return LinkResult::PortError;
}

LinkResult PacketLink::DrainInput() {
  if (!port || !receptionBuffer) return LinkResult::PortError;
  PauseMs(ToMs(protocol::kDrainPause));
  QueueCounts counts;
  if (!port->ClearError(counts)) return LinkResult::PortError;
  if (counts.inQueue == 0) return LinkResult::Ok;

  expectedCount = static_cast<uint16_t>(std::min<size_t>(counts.inQueue, kBufferSize));
  // The strays are already there; the read's outcome does not matter.
  size_t got = 0;
  static_cast<void>(port->Read(receptionBuffer.get(), expectedCount, got));
  return LinkResult::NoResponse;
}
