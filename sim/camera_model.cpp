// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/camera_model.h"

#include <algorithm>
#include <cstring>

#include "sim/status_block.h"

using namespace camera_protocol;

namespace {

// Speed codes are compared, not rates: the host's and the camera's table
// name the same rates, but a host could run another close to them.
int SpeedCodeOf(uint32_t baud) {
  // A rate found in either table gives its code; 0 is the answer for an unknown rate.
  for (int c = kMinSpeedCode; c <= kMaxSpeedCode; ++c)
    if (kHostBaud[c] == baud || kCameraBaud[c] == baud) return c;
  return 0;
}

bool SameSpeed(uint32_t host, uint32_t camera) {
  // Equal rates match even when no table holds them. Two different unknown rates both give code 0,
  // which does not count as a match.
  if (host == camera) return true;
  int code = SpeedCodeOf(host);
  return code != 0 && code == SpeedCodeOf(camera);
}

uint64_t LineUs(uint32_t baud, size_t count) {
  // Ten bits per byte on the line, in microseconds: one byte at 9600 baud takes 10,000,000 / 9600
  // = 1041. Multiplying by the count first keeps the rounding to a single step: 8 bytes take 8333,
  // not 8328.
  return baud == 0 ? 0 : count * 10'000'000ull / baud;
}

bool KnownInOrdinaryMode(uint8_t op) { return op == kOpStatus || op == kOpSpeed || op == kOpUpdateMode; }

bool KnownInUpdateMode(uint8_t op) {
  return op == kOpBeginDownload || op == kOpFirmwareBlock || op == kOpImageChecksum || op == kOpEnd ||
         op == kOpSpeed;
}

constexpr uint64_t kRequiredGapUs = std::chrono::microseconds(kCommandGap).count();

}  // namespace

// Host bytes run through a state machine: Idle collects a command block or a handshake, the other
// states wait for an acknowledgement or for a firmware packet. Answers are queued by Send with
// their start time and speed and handed back by OnHostBytes. `record` gathers what happened, while
// `options` sets delays and injected faults.
CameraModel::CameraModel(CameraOptions o)
    : options(std::move(o)), image(kFirmwareImageSize, 0), stored(kFirmwareBlocks, false) {
  updateMode = options.startInUpdateMode;
  record.updateMode = updateMode;
  silent = options.faults.silent;
  status = BuildStatusBlock(options.status);
}

bool CameraModel::EarliestNextCommandUs(uint64_t& us) const {
  // No exchange has ended yet, so there is nothing to keep a distance from, and `us` is left as it
  // was.
  if (!haveGapReference) return false;
  us = gapReferenceUs + lastWriteLateUs + kRequiredGapUs;
  return true;
}

uint64_t CameraModel::ByteTimeUs(uint32_t baud, size_t count) const {
  // Without line timing bytes take no time in the schedule, though the line totals in `record`
  // still count it.
  return options.lineTimed ? LineUs(baud, count) : 0;
}

std::vector<Transmission> CameraModel::OnHostBytes(std::span<const uint8_t> bytes, uint64_t atUs,
                                                   uint32_t hostBaud) {
  std::vector<Transmission> all;
  for (uint8_t b : bytes) {
    // The bytes of one call share one arrival time. Each answer list is moved on at once, because
    // the next byte clears `out`.
    auto some = OnHostByte(b, atUs, hostBaud);
    all.insert(all.end(), std::make_move_iterator(some.begin()), std::make_move_iterator(some.end()));
  }
  return all;
}

std::vector<Transmission> CameraModel::OnHostByte(uint8_t byte, uint64_t atUs, uint32_t hostBaudOfByte) {
  out.clear();
  if (record.hostBytes == 0) record.firstByteUs = atUs;
  record.lastByteUs = atUs;
  record.hostBytes++;
  record.hostLineUs += LineUs(hostBaudOfByte, 1);
  // A byte at the wrong speed is counted and lost: it neither changes the state nor restarts the
  // time-out.
  if (!SameSpeed(hostBaudOfByte, cameraBaud)) {
    record.droppedBytes++;
    return {};
  }
  // A block or packet whose rest never came is given up, as a UART receiver
  // with an inter-byte time-out would.
  if (haveLastByte && (state == State::ReceivePacket || (state == State::Idle && !pending.empty()))) {
    // Before a packet's first byte the longer-term wait for the packet applies; within a packet or
    // command block it is the limit for partial data.
    bool waitingForPacket = state == State::ReceivePacket && pending.empty();
    uint64_t limit = waitingForPacket ? options.timings.packetWaitUs : options.timings.partialResetUs;
    if (atUs - lastByteUs > limit) Reset();
  }
  lastByteUs = atUs;
  haveLastByte = true;
  dispatchBaud = hostBaudOfByte;
  Dispatch(byte, atUs);
  return std::move(out);
}

void CameraModel::Dispatch(uint8_t byte, uint64_t atUs) {
  switch (state) {
    case State::Idle:
      Idle(byte, atUs);
      break;
    case State::AwaitHandshakeAck:
      // Any byte other than the acceptance starts a new command, so it goes on to Idle instead of
      // being lost.
      state = State::Idle;
      if (byte == kAccept)
        record.handshakesAcknowledged++;
      else
        Idle(byte, atUs);
      break;
    case State::AwaitStatusAck:
      StatusAck(byte, atUs);
      break;
    case State::ReceivePacket:
      PacketByte(byte, atUs);
      break;
  }
}

void CameraModel::OnBreak(bool, uint64_t) {
  // A break drops partial input and returns to the lowest speed code, but leaves the update mode
  // as it is.
  Reset();
  cameraBaud = kCameraBaud[kMinSpeedCode];
  record.cameraBaud = cameraBaud;
}

void CameraModel::Reset() {
  state = State::Idle;
  pending.clear();
  currentBlock = -1;
}

void CameraModel::Idle(uint8_t byte, uint64_t atUs) {
  // A byte has arrived when its stop bit ends; it started a byte time before.
  if (pending.empty()) pendingStartUs = atUs - std::min(atUs, ByteTimeUs(dispatchBaud));
  pending.push_back(byte);
  size_t n = pending.size();
  // The first byte decides the kind of input. Handshakes exist in update mode only and are
  // compared byte by byte; a command block is judged once it is full.
  bool handshake = updateMode && pending[0] == static_cast<uint8_t>(kHandshakeRequest[0]);
  bool framingBroken;
  if (handshake) {
    framingBroken = pending[n - 1] != static_cast<uint8_t>(kHandshakeRequest[n - 1]);
    if (!framingBroken && n == kHandshakeSize) {
      pending.clear();
      Handshake(atUs);
      return;
    }
  } else {
    if (n < kCommandBlockSize) return;
    framingBroken = pending[1] != 0 || pending[6] != 0 || pending[7] != kEndOfBlock;
    if (!framingBroken) {
      CommandBlock(pendingStartUs, atUs);
      return;
    }
  }
  if (!framingBroken) return;
  // Out of step: slide on by one byte and look again.
  std::vector<uint8_t> rest(pending.begin() + 1, pending.end());
  pending.clear();
  // Dispatch rather than Idle, because an earlier byte of the rest may complete something and
  // change the state. The rest is one byte shorter each time, so this ends.
  for (uint8_t b : rest) Dispatch(b, atUs);
}

void CameraModel::CommandBlock(uint64_t firstStartUs, uint64_t atUs) {
  std::array<uint8_t, kCommandBlockSize> block;
  std::copy(pending.begin(), pending.end(), block.begin());
  pending.clear();
  uint8_t op = block[0];
  // High byte first: 0x01, 0x02 gives 258.
  uint16_t arg1 = static_cast<uint16_t>(block[2] << 8 | block[3]);
  record.commands[op]++;

  if (haveGapReference) {
    // The quiet time on the line: from the end of the last byte of the
    // exchange's last answer, as it really went out (the host cannot see it
    // earlier; the answer that ends an exchange is the last one written
    // before the host's next block), to the start of the block's first byte.
    int64_t gap = static_cast<int64_t>(firstStartUs) - static_cast<int64_t>(gapReferenceUs + lastWriteLateUs);
    record.gapsChecked++;
    record.gapTotalUs += gap;
    if (record.minGapUs < 0 || gap < record.minGapUs) record.minGapUs = gap;
    // No allowance: the host counts the gap to the microsecond.
    if (gap < static_cast<int64_t>(kRequiredGapUs)) record.gapViolations++;
    // The transfer's gaps are those where the host waits the protocol's
    // minimum and nothing else; the connection's lie inside longer pauses.
    if (updateMode && (op == kOpBeginDownload || record.downloadBegun)) {
      record.transferGapsChecked++;
      record.transferGapTotalUs += gap;
      if (record.transferMinGapUs < 0 || gap < record.transferMinGapUs) record.transferMinGapUs = gap;
    }
  }

  // A silent camera still counts commands and gaps; it only stops answering.
  if (silent) return;
  // A negative stopAtBlock turns this fault off. With 10, blocks 0 to 9 pass and block 10 silences
  // the camera, which then stays silent for later commands too.
  if (op == kOpFirmwareBlock && updateMode && options.faults.stopAtBlock >= 0 &&
      arg1 >= options.faults.stopAtBlock) {
    silent = true;
    record.stopped = true;
    return;
  }

  bool known = updateMode ? KnownInUpdateMode(op) : KnownInOrdinaryMode(op);
  int speedCode = 0;
  bool valid = known;
  if (op == kOpSpeed) {
    for (int c = kMinSpeedCode; c <= kMaxSpeedCode; ++c)
      if (kSpeedDigits[c][0] == block[2] && kSpeedDigits[c][1] == block[3]) speedCode = c;
    valid = valid && speedCode != 0;
  }
  // StoreBlock indexes `stored` and the image with this number, so the bound must hold before a
  // packet is awaited.
  if (op == kOpFirmwareBlock) valid = valid && arg1 < kFirmwareBlocks;
  if (!Accept(op, valid, atUs)) return;
  uint64_t acceptedUs = atUs + options.timings.acceptDelayUs;

  switch (op) {
    case kOpStatus:
      SendStatusPacket(acceptedUs, true);
      break;
    case kOpSpeed:
      // The acceptance still goes out at the old speed; the host follows
      // once it has read it, and no completion byte comes.
      haveGapReference = true;
      // With no completion byte, the end of the acceptance is where the next gap starts.
      gapReferenceUs = lastSendEndUs;
      cameraBaud = kCameraBaud[speedCode];
      record.cameraBaud = cameraBaud;
      record.speedChanges++;
      break;
    case kOpUpdateMode:
      // Complete returns the byte really sent, so an injected failure leaves the camera in its
      // ordinary mode.
      if (Complete(op, acceptedUs) == kCompleted) {
        updateMode = true;
        record.updateMode = true;
      }
      break;
    case kOpBeginDownload:
      record.cameraDelayUs += options.timings.beginDelayUs;
      if (Complete(op, acceptedUs + options.timings.beginDelayUs) == kCompleted) {
        // A completed begin forgets any earlier download, image included; a failed one keeps it.
        std::fill(image.begin(), image.end(), 0);
        std::fill(stored.begin(), stored.end(), false);
        record.downloadBegun = true;
        record.blocksAccepted = record.blocksStored = record.repeatedBlocks = 0;
        record.blocksInOrder = true;
        record.lastBlock = -1;
        record.checkValueReceived = record.checkMatched = record.endCompleted = false;
      }
      break;
    case kOpFirmwareBlock:
      currentBlock = arg1;
      state = State::ReceivePacket;
      break;
    case kOpImageChecksum: {
      // Low byte first, unlike arg1: 0x34, 0x12 gives 0x1234.
      uint16_t value = static_cast<uint16_t>(block[4] | block[5] << 8);
      record.checkValueReceived = true;
      record.checkValue = value;
      record.imageChecksum = ImageCheckValue(image);
      record.checkMatched = value == record.imageChecksum;
      Complete(op, acceptedUs, record.checkMatched ? kCompleted : kChecksumMismatchCompletion);
      break;
    }
    case kOpEnd:
      if (Complete(op, acceptedUs) == kCompleted) {
        record.endCompleted = true;
        // The camera restarts on its (new) firmware, in its ordinary mode.
        updateMode = false;
        record.updateMode = false;
        // The completion byte is already queued at the old speed; only what follows uses this one.
        cameraBaud = kCameraBaud[kMinSpeedCode];
        record.cameraBaud = cameraBaud;
      }
      break;
  }
}

bool CameraModel::Accept(uint8_t opcode, bool valid, uint64_t atUs) {
  record.cameraDelayUs += options.timings.acceptDelayUs;
  uint64_t at = atUs + options.timings.acceptDelayUs;
  // Comes before the refusal check and counts across commands: with notReady 2, the first two
  // commands get this answer whatever they are.
  if (notReadySent < options.faults.notReady) {
    notReadySent++;
    Send(at, {kNotReady}, true);
    return false;
  }
  if (!valid || options.faults.refuse.count(opcode)) {
    Send(at, {kRefuse}, true);
    return false;
  }
  Send(at, {kAccept}, true);
  return true;
}

uint8_t CameraModel::Complete(uint8_t opcode, uint64_t atUs, uint8_t byte) {
  // An injected byte replaces the caller's. Callers change state only when the returned byte is
  // kCompleted, so host and camera agree on the outcome.
  auto fault = options.faults.failCompletion.find(opcode);
  if (fault != options.faults.failCompletion.end()) byte = fault->second;
  record.cameraDelayUs += options.timings.completionDelayUs;
  // The end of the completion byte becomes the reference for the next command's gap.
  gapReferenceUs = Send(atUs + options.timings.completionDelayUs, {byte}, true);
  haveGapReference = true;
  return byte;
}

void CameraModel::SendStatusPacket(uint64_t atUs, bool leadIn) {
  // The lead-in belongs to the first packet only; a resend goes out without it.
  if (leadIn) {
    Send(atUs, {kLeadIn}, true);
    if (statusAbandoned < options.faults.abandonStatus) {
      statusAbandoned++;
      Send(atUs, {kAbandoned});
      state = State::Idle;
      return;
    }
  }
  std::vector<uint8_t> packet(status.begin(), status.end());
  packet.push_back(PacketChecksum(packet));
  if (statusPacketsBad < options.faults.badStatusChecksum) {
    statusPacketsBad++;
    // XOR with a nonzero value always changes the checksum, so the packet cannot pass. Resent
    // packets use up the count as well.
    packet.back() ^= 0x5A;
  }
  record.statusPacketsSent++;
  Send(atUs, std::move(packet));
  state = State::AwaitStatusAck;
}

void CameraModel::StatusAck(uint8_t byte, uint64_t atUs) {
  if (byte == kPacketOk) {
    state = State::Idle;
    Complete(kOpStatus, atUs);
  } else if (byte == kPacketResend) {
    record.statusResends++;
    SendStatusPacket(atUs + options.timings.acceptDelayUs, false);
  } else {
    // The host gave up on the packet; the byte starts something new.
    state = State::Idle;
    Idle(byte, atUs);
  }
}

void CameraModel::PacketByte(uint8_t byte, uint64_t atUs) {
  pending.push_back(byte);
  if (pending.size() == static_cast<size_t>(kPacketSize)) FinishBlock(atUs);
}

void CameraModel::FinishBlock(uint64_t atUs) {
  record.hostPackets++;
  // The last byte is the checksum of all those before it.
  bool good = PacketChecksum(std::span(pending).first(pending.size() - 1)) == pending.back();
  uint64_t at = atUs + options.timings.acceptDelayUs;
  record.cameraDelayUs += options.timings.acceptDelayUs;
  if (!good) record.badHostPackets++;
  if (!good || packetsResent < options.faults.resend) {
    // Only good packets use up the injected resends; a bad one is asked for again anyway.
    if (good) packetsResent++;
    record.resendRequests++;
    // The state stays ReceivePacket and the block number is kept, so the host repeats the packet
    // without a new command.
    pending.clear();
    Send(at, {kPacketResend}, true);
    return;
  }
  Send(at, {kPacketOk}, true);
  state = State::Idle;
  // StoreBlock reads `pending` and currentBlock, so both are cleared only after it. A failed
  // completion leaves the image untouched.
  if (Complete(kOpFirmwareBlock, at) == kCompleted) StoreBlock();
  pending.clear();
  currentBlock = -1;
}

void CameraModel::StoreBlock() {
  int k = currentBlock;
  // lastBlock is -1 after a begin, so block 0 must come first. Sending block 3 again after block 3
  // counts as out of order, since 4 was expected.
  if (!record.downloadBegun || k != record.lastBlock + 1) record.blocksInOrder = false;
  if (stored[k])
    record.repeatedBlocks++;
  else
    record.blocksStored++;
  stored[k] = true;
  record.blocksAccepted++;
  record.lastBlock = k;
  // Copies the data part of the packet only; block k starts at k times the block size.
  std::memcpy(&image[static_cast<size_t>(k) * kFirmwareBlockSize], pending.data(), kFirmwareBlockSize);
}

void CameraModel::Handshake(uint64_t atUs) {
  if (silent) return;
  record.handshakes++;
  std::vector<uint8_t> reply(kHandshakeReply, kHandshakeReply + kHandshakeSize);
  // Flipping one bit of the last byte leaves a reply of the right length that does not match.
  if (options.faults.badHandshake) reply.back() ^= 0x01;
  record.cameraDelayUs += options.timings.handshakeDelayUs;
  Send(atUs + options.timings.handshakeDelayUs, std::move(reply));
  state = State::AwaitHandshakeAck;
}

uint64_t CameraModel::Send(uint64_t atUs, std::vector<uint8_t> bytes, bool withBusy) {
  // Busy bytes go in front of the answer and lengthen its time on the line.
  if (withBusy && options.faults.busy > 0) bytes.insert(bytes.begin(), options.faults.busy, kBusy);
  // Answers never overlap: one due at 4200 while the transmitter is busy until 5000 starts at
  // 5000. With line timing, 3 bytes at 9600 baud then keep it busy until 8125, the value returned.
  uint64_t start = std::max(atUs, transmitterFreeUs);
  transmitterFreeUs = start + ByteTimeUs(cameraBaud, bytes.size());
  record.cameraBytes += bytes.size();
  record.cameraLineUs += LineUs(cameraBaud, bytes.size());
  out.push_back(Transmission{start, cameraBaud, std::move(bytes)});
  lastSendEndUs = transmitterFreeUs;
  return transmitterFreeUs;
}
