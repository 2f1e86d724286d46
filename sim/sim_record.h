// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <map>
#include <string>

// What the camera saw during one session, for tests and benchmarks.
struct SimRecord {
  std::map<uint8_t, int> commands;   // command blocks by opcode (every transmission)
  int handshakes = 0;                // handshake requests answered
  int handshakesAcknowledged = 0;    // ... and acknowledged by the host with 0xD1
  int statusPacketsSent = 0;
  int statusResends = 0;             // status packets sent again on the host's 0xE3
  int hostPackets = 0;               // data packets the host sent (command 0x1D)
  int badHostPackets = 0;            // ... whose XOR did not match
  int resendRequests = 0;            // 0xE3 sent for host packets (bad or faulted)
  int gapsChecked = 0;
  int gapViolations = 0;
  int64_t minGapUs = -1;             // shortest gap seen; -1 before the first
  int64_t gapTotalUs = 0;            // all gaps checked, added up
  // The same for the gaps before the transfer's commands (from 0x1E on),
  // where the host waits the minimum gap and nothing longer.
  int transferGapsChecked = 0;
  int64_t transferMinGapUs = -1;
  int64_t transferGapTotalUs = 0;
  uint64_t droppedBytes = 0;         // arrived while host and camera speeds differed
  uint64_t hostBytes = 0, cameraBytes = 0;
  uint64_t hostLineUs = 0, cameraLineUs = 0;  // line time of those bytes at their speed
  uint64_t cameraDelayUs = 0;        // time the camera itself took before answers
  uint64_t firstByteUs = 0, lastByteUs = 0;
  // How late the program wrote answers against their planned time (pty only).
  uint64_t lateWriteTotalUs = 0, lateWriteMaxUs = 0;
  int speedChanges = 0;
  uint32_t cameraBaud = 9600;
  bool updateMode = false;
  bool downloadBegun = false;
  int blocksAccepted = 0;            // packets of 0x1D accepted (0xD2)
  int blocksStored = 0;              // distinct blocks held
  bool blocksInOrder = true;         // every accepted block was the next one
  int repeatedBlocks = 0;            // a block number accepted again
  int lastBlock = -1;
  bool checkValueReceived = false;
  uint16_t checkValue = 0;           // as the host sent it (byte 4 low, byte 5 high)
  uint16_t imageChecksum = 0;        // of the received image at that moment
  bool checkMatched = false;
  bool endCompleted = false;         // 0xAE answered with 0x00
  bool stopped = false;              // the stop-at-block fault went silent

  // "none" (no download began), "incomplete", "failed" or "installed".
  std::string Outcome() const;
  bool AllBlocks() const;
};

// One JSON object, keys in a fixed order; opcodes as "0x7F".
std::string SummaryJson(const SimRecord& record);
