// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <cstring>

#include "link/clock.h"
#include "link/duration.h"
#include "link/packet_link.h"

using namespace protocol;

namespace {

uint8_t XorOf(const uint8_t* bytes, size_t count) {
  uint8_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum ^= bytes[i];
  return sum;
}

// A packet carries at least its checksum and one data byte and fits a buffer.
bool IsPacketSize(int32_t size) { return size >= 2 && size <= static_cast<int32_t>(kBufferSize); }

}  // namespace

void PacketLink::ClearCommand() {
  std::memset(commandBlock, 0, sizeof commandBlock);
  commandBlock[kCommandBlockSize - 1] = kEndOfBlock;
}

LinkResult PacketLink::SendCommand() {
  PurgeQueues(2);
  if (!transmitBuffer) return LinkResult::PortError;
  // Everything but the write itself is done before the gap, so that the
  // block leaves as soon as the gap ends.
  std::memcpy(transmitBuffer.get(), commandBlock, kCommandBlockSize);
  transmitCount = kCommandBlockSize;
  const LinkResult ready = AwaitOutputEmpty(ToMs(kWriteBudget));
  if (ready != LinkResult::Ok) return ready;

  // The camera needs the gap after the last exchange, counted to the
  // microsecond so that it is never short. The last exchange may lie ahead
  // of the clock (after an open): the wait then covers that too. A target
  // more than two gaps ahead can only be an old time seen across the wrap
  // of the millisecond field, and is long past.
  constexpr uint64_t kGapUs = std::chrono::microseconds(kCommandGap).count();
  const uint64_t targetUs = LastExchangeUs() + kGapUs;
  const uint64_t nowUs = NowUs();
  if (targetUs > nowUs && targetUs - nowUs <= 2 * kGapUs) PauseUntilUs(targetUs);

  int attempts = attemptsPerCommand;
  for (bool first = true;; first = false) {
    transmitCount = kCommandBlockSize;
    const LinkResult written = first ? Transmit() : WriteOut(ToMs(kWriteBudget));
    if (written != LinkResult::Ok) return written;

    const LinkResult reply = AwaitReply(kAccept, kRefuse);
    if (reply == LinkResult::Cancelled) return reply;
    if (reply == LinkResult::NotReady) PauseMs(ToMs(kNotReadyPause));
    if (reply == LinkResult::Ok || reply == LinkResult::Rejected) return reply;
    // Time-outs, port failures and stray bytes all cost one attempt.
    if (--attempts <= 0) return LinkResult::NoResponse;
  }
}

LinkResult PacketLink::AwaitReply(uint8_t acceptByte, uint8_t refuseByte) {
  for (;;) {
    expectedCount = 1;
    const LinkResult read = ReadIn(ToMs(kReplyTimeout));
    if (read != LinkResult::Ok) return read;
    const uint8_t byte = receptionBuffer[0];
    if (byte == acceptByte) return LinkResult::Ok;
    if (byte == kNotReady) return LinkResult::NotReady;
    if (byte == kBusy) continue;  // no limit; each one restarts the wait
    if (byte == refuseByte) return LinkResult::Rejected;
    return LinkResult::NoResponse;
  }
}

LinkResult PacketLink::AwaitCompletion(uint32_t timeoutMs) {
  LinkResult result;
  for (;;) {
    expectedCount = 1;
    result = ReadIn(timeoutMs);
    if (result != LinkResult::Ok) break;
    const uint8_t byte = receptionBuffer[0];
    if (byte == kBusy) continue;
    result = byte == kCompleted ? LinkResult::Ok : LinkResult::CameraError;
    break;
  }
  MarkExchange();
  return result;
}

LinkResult PacketLink::SendControlByte(uint8_t byte) {
  if (!transmitBuffer) return LinkResult::PortError;
  transmitBuffer[0] = byte;
  transmitCount = 1;
  // The write returns only when the byte has left the driver, so the discard
  // after it cannot destroy it.
  const LinkResult result = WriteOut(ToMs(kWriteBudget));
  PurgeQueues(0);
  return result;
}

LinkResult PacketLink::ReceiveData(uint8_t* destination, int32_t length, int16_t size) {
  // A packet without data bytes would never finish the transfer.
  if (!IsPacketSize(size)) return LinkResult::BadArgument;
  packetSize = size;
  while (length > 0) {
    const int32_t n = std::min<int32_t>(length, size - 1);
    const LinkResult result = ReceivePacket(destination, n);
    if (result != LinkResult::Ok) return result;
    destination += n;
    length -= n;
  }
  return LinkResult::Ok;
}

LinkResult PacketLink::ReceivePacket(uint8_t* destination, int32_t wanted) {
  if (!IsPacketSize(packetSize)) return LinkResult::BadArgument;
  if (!receptionBuffer) return LinkResult::PortError;

  if (leadInExpected) {
    for (;;) {
      expectedCount = 1;
      const LinkResult read = ReadIn(ToMs(kReplyTimeout));
      if (read != LinkResult::Ok) return read;
      if (receptionBuffer[0] == kLeadIn) break;
      if (receptionBuffer[0] != kBusy) return LinkResult::Rejected;
    }
  }

  const uint16_t size = static_cast<uint16_t>(packetSize);
  const size_t dataBytes = size - 1u;
  const size_t keep = std::min<size_t>(std::max<int32_t>(wanted, 0), dataBytes);
  int attempts = kPacketAttempts;
  expectedCount = size;
  for (;;) {
    const LinkResult read = ReadIn(ToMs(kPacketReadTimeout));
    if (read == LinkResult::Cancelled) return read;
    if (read == LinkResult::Ok) {
      if (keep > 0) std::memcpy(destination, receptionBuffer.get(), keep);
      // The checksum covers every data byte, also those not kept.
      if (XorOf(receptionBuffer.get(), dataBytes) == receptionBuffer[dataBytes]) {
        return SendControlByte(kPacketOk);
      }
      if (--attempts <= 0) return LinkResult::NoResponse;
      // A request that did not go out costs the next read, which counts.
      static_cast<void>(SendControlByte(kPacketResend));
      continue;
    }
    if (read == LinkResult::PortError) return LinkResult::NoResponse;

    if (expectedCount == 1) {
      if (receptionBuffer[0] == kAbandoned) return LinkResult::CameraError;
      if (--attempts <= 0) return LinkResult::NoResponse;
      // One stray byte: resend only once the line is quiet, without asking.
      if (DrainInput() != LinkResult::Ok) return LinkResult::NoResponse;
      expectedCount = size;
      continue;
    }

    // A request that did not go out costs the next read, which counts.
    static_cast<void>(SendControlByte(kPacketResend));
    if (--attempts <= 0) return LinkResult::NoResponse;
    expectedCount = size;
  }
}

LinkResult PacketLink::SendDataPacket(const uint8_t* source, int16_t size) {
  if (!IsPacketSize(size)) return LinkResult::BadArgument;
  if (!transmitBuffer) return LinkResult::PortError;
  const size_t dataBytes = static_cast<size_t>(size) - 1;
  transmitCount = static_cast<uint16_t>(size);
  std::memcpy(transmitBuffer.get(), source, dataBytes);
  transmitBuffer[dataBytes] = XorOf(transmitBuffer.get(), dataBytes);

  int transmissions = kPacketAttempts;
  for (;;) {
    const LinkResult written = WriteOut(ToMs(kWriteBudget));
    if (written == LinkResult::Cancelled) return written;
    if (written != LinkResult::Ok) {
      if (--transmissions <= 0) return written;
      continue;
    }
    const LinkResult reply = AwaitReply(kPacketOk, kPacketResend);
    if (reply != LinkResult::Rejected) return reply;  // Cancelled too
    if (--transmissions <= 0) return LinkResult::Rejected;
  }
}
