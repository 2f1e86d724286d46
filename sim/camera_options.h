// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "sim/camera_protocol.h"

// Everything that makes one simulated camera differ from another: what its
// status block says, how long it takes, and which faults it plays.
struct StatusFields {
  std::string ident = "NORVO JT605 ZOOM DEMO CAMERA";  // up to 32 characters
  uint8_t versionHigh = 0x01;  // byte 2; with byte 3 the version 1.05
  uint8_t versionLow = 0x05;   // byte 3
  uint32_t clock = 1830297600;  // half-seconds since 1997-01-01 (early 2026)
  uint8_t stateCode = camera_protocol::kStateOrdinary;
  uint8_t linkFlag = 0;
  uint8_t sizeFlag = 1;            // 1152 x 864 pictures
  bool countsValid = true;         // bit 7 of the flags byte
  uint8_t countSelector = 1;
  uint16_t primaryCount = 12;
  uint16_t counts[3] = {34, 56, 78};
};

// Camera-side timings in microseconds. The protocol leaves them open; they
// are kept small so that the host's pacing dominates every exchange.
struct CameraTimings {
  uint64_t acceptDelayUs = 200;       // command block -> acceptance byte
  uint64_t completionDelayUs = 300;   // end of the exchange -> completion byte
  uint64_t beginDelayUs = 2000;       // erasing before the completion of 0x1E
  uint64_t handshakeDelayUs = 300;    // request -> reply
  uint64_t partialResetUs = 50000;    // a half-received block or packet this stale is dropped
  uint64_t packetWaitUs = 3000000;    // after accepting 0x1D, how long the packet may take to start
};

// Faults; every count is "the first k times", across the whole session.
inline constexpr int kAlways = std::numeric_limits<int>::max();

struct CameraFaults {
  bool silent = false;                   // answers nothing at all
  std::set<uint8_t> refuse;              // answer 0xE1 to these opcodes
  int notReady = 0;                      // answer 0x10 to the first k command blocks
  int busy = 0;                          // k 0xF0 before every single-byte answer
  int resend = 0;                        // 0xE3 for the first k good host packets
  int badStatusChecksum = 0;             // first k status packets with a wrong XOR
  int abandonStatus = 0;                 // 0xE2 instead of the first k status packets
  int stopAtBlock = -1;                  // silent from command 0x1D for this block on
  std::map<uint8_t, uint8_t> failCompletion;  // opcode -> completion byte
  bool badHandshake = false;             // reply differs in its last byte
};

struct CameraOptions {
  StatusFields status;
  CameraTimings timings;
  CameraFaults faults;
  bool startInUpdateMode = false;
  // Bytes take 10 bit times at the speed they travel at. Off for a line that
  // delivers at once (a pty without pacing): then no byte takes any time.
  bool lineTimed = true;
};

// Completion byte for a check value that does not match the image.
inline constexpr uint8_t kChecksumMismatchCompletion = 0x03;
// Default completion byte of the --fail-completion fault.
inline constexpr uint8_t kDefaultFailedCompletion = 0x01;
