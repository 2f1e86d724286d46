// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/camera_options.h"
#include "sim/camera_protocol.h"
#include "sim/sim_record.h"

// Bytes the camera sends: they start leaving at `atUs`, at `baud`.
struct Transmission {
  uint64_t atUs = 0;
  uint32_t baud = 9600;
  std::vector<uint8_t> bytes;
};

// The JT605 camera as a reactive state machine, with no I/O and no clock of
// its own: it is fed every byte the host sends with its arrival time and the
// host's line speed, and answers with what it sends and when. Times are in
// microseconds on whatever clock the caller runs.
class CameraModel {
 public:
  explicit CameraModel(CameraOptions options = {});

  // Host bytes that all arrived at `atUs`, sent at `hostBaud`.
  std::vector<Transmission> OnHostBytes(std::span<const uint8_t> bytes, uint64_t atUs,
                                        uint32_t hostBaud);
  std::vector<Transmission> OnHostByte(uint8_t byte, uint64_t atUs, uint32_t hostBaud);
  // A break on the line: the camera drops what it was doing and returns to
  // 9600 bit/s.
  void OnBreak(bool on, uint64_t atUs);

  // The program that plays the model tells how late it sent an answer
  // (called as each answer starts to go out, in order).
  void NoteLateWrite(uint64_t us) {
    record.lateWriteTotalUs += us;
    if (us > record.lateWriteMaxUs) record.lateWriteMaxUs = us;
    lastWriteLateUs = us;
  }

  // The earliest moment the host may send its next command block: the gap
  // after the last exchange's end; false before the first exchange.
  bool EarliestNextCommandUs(uint64_t& us) const;

  uint32_t CameraBaud() const { return cameraBaud; }
  bool InUpdateMode() const { return updateMode; }
  const SimRecord& Record() const { return record; }
  std::string Summary() const { return SummaryJson(record); }
  // The received image, blocks not received are zero.
  const std::vector<uint8_t>& Image() const { return image; }
  // The status block the camera sends (before any checksum fault).
  const std::array<uint8_t, camera_protocol::kStatusBlockSize>& StatusBlock() const { return status; }
  const CameraOptions& Options() const { return options; }

  // 10 bit times at `baud` (8N1 with its start and stop bit), 0 when the
  // line is not timed.
  uint64_t ByteTimeUs(uint32_t baud, size_t count = 1) const;

 private:
  enum class State {
    Idle,              // collecting a command block or a handshake
    AwaitHandshakeAck, // reply sent, a 0xD1 from the host may follow
    AwaitStatusAck,    // status packet sent
    ReceivePacket,     // collecting the 257 bytes of a firmware block
  };

  void Dispatch(uint8_t byte, uint64_t atUs);
  void Idle(uint8_t byte, uint64_t atUs);
  void CommandBlock(uint64_t firstStartUs, uint64_t atUs);
  void Handshake(uint64_t atUs);
  void StatusAck(uint8_t byte, uint64_t atUs);
  void PacketByte(uint8_t byte, uint64_t atUs);
  void Reset();

  // Acceptance, refusal or not-ready for a command block; true when accepted.
  bool Accept(uint8_t opcode, bool valid, uint64_t atUs);
  // Sends the completion byte, which also ends the exchange; returns the byte.
  uint8_t Complete(uint8_t opcode, uint64_t atUs, uint8_t byte = camera_protocol::kCompleted);
  void SendStatusPacket(uint64_t atUs, bool leadIn);
  // Queues bytes on the camera's transmitter; returns when the last has
  // left (its stop bit ends).
  uint64_t Send(uint64_t atUs, std::vector<uint8_t> bytes, bool withBusy = false);
  void FinishBlock(uint64_t atUs);
  void StoreBlock();

  CameraOptions options;
  SimRecord record;
  std::array<uint8_t, camera_protocol::kStatusBlockSize> status{};
  std::vector<uint8_t> image;
  std::vector<bool> stored;

  State state = State::Idle;
  bool updateMode = false;
  bool silent = false;
  uint32_t cameraBaud = 9600;
  std::vector<uint8_t> pending;  // the block, handshake or packet being collected
  uint64_t pendingStartUs = 0;  // when the first byte of `pending` started
  uint64_t lastByteUs = 0;
  bool haveLastByte = false;
  int currentBlock = -1;
  bool haveGapReference = false;
  uint64_t gapReferenceUs = 0;   // when the last exchange's last byte ended, as planned
  uint64_t lastWriteLateUs = 0;  // how much later than planned it really went out
  uint64_t transmitterFreeUs = 0;
  uint64_t lastSendEndUs = 0;
  uint32_t dispatchBaud = 9600;  // the speed of the host byte being dispatched
  int commandBlocksSeen = 0;
  int statusPacketsBad = 0;
  int statusAbandoned = 0;
  int packetsResent = 0;
  int notReadySent = 0;
  std::vector<Transmission> out;
};
