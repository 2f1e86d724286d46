// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>

// The serial protocol as the camera keeps it: what it listens for, what it
// answers, and what it needs of a host. The simulator states this on its own
// and shares nothing with the host program, so that a wrong value on either
// side shows up as a failed exchange instead of passing unseen.
// (tests/sim/protocol_agreement_test.cpp holds the two statements side by side.)
namespace camera_protocol {

// Single bytes the camera sends in answer to a command block, and the ones
// it expects from the host after a data packet.
inline constexpr uint8_t kAccept = 0xD1;       // command taken; from the host: handshake reply seen
inline constexpr uint8_t kRefuse = 0xE1;       // command not known in this mode, or malformed
inline constexpr uint8_t kNotReady = 0x10;     // the first commands while the camera starts up
inline constexpr uint8_t kBusy = 0xF0;         // still working, sent ahead of a late answer
inline constexpr uint8_t kLeadIn = 0x01;       // a status packet follows
inline constexpr uint8_t kCompleted = 0x00;    // the command is done
inline constexpr uint8_t kAbandoned = 0xE2;    // the camera gives up sending its status packet
inline constexpr uint8_t kPacketOk = 0xD2;     // a packet arrived whole (either direction)
inline constexpr uint8_t kPacketResend = 0xE3; // a packet's checksum failed: send it again

// A command block: opcode, 0, two arguments as big-endian pairs, 0, 0x1A
// ends it. The camera reads eight bytes and then judges the frame.
inline constexpr size_t kCommandBlockSize = 8;
inline constexpr uint8_t kEndOfBlock = 0x1A;

// Commands the camera knows. In its ordinary mode only status, speed and
// update mode; in update mode the download commands and speed.
inline constexpr uint8_t kOpStatus = 0x7F;
inline constexpr uint8_t kOpSpeed = 0x41;
inline constexpr uint8_t kOpUpdateMode = 0x8D;
inline constexpr uint8_t kOpBeginDownload = 0x1E;
inline constexpr uint8_t kOpFirmwareBlock = 0x1D;
inline constexpr uint8_t kOpImageChecksum = 0x21;
inline constexpr uint8_t kOpEnd = 0xAE;

// In update mode a host first says hello in twelve bytes of text; the
// camera answers with its own twelve.
inline constexpr size_t kHandshakeSize = 12;
inline constexpr char kHandshakeRequest[kHandshakeSize + 1] = "JT605FW-HELO";
inline constexpr char kHandshakeReply[kHandshakeSize + 1] = "JT605FW-REDY";

// The camera needs 100 ms of quiet on the line between the end of one
// exchange and the first byte of the next command block.
inline constexpr std::chrono::milliseconds kCommandGap{100};

// What the camera holds and sends.
inline constexpr size_t kStatusBlockSize = 256;
inline constexpr size_t kFirmwareBlockSize = 256;
inline constexpr int kFirmwareBlocks = 2048;
inline constexpr size_t kFirmwareImageSize = kFirmwareBlockSize * kFirmwareBlocks;
// A data packet: the bytes and their XOR.
inline constexpr size_t kPacketSize = 257;

// Line speeds by code. The camera runs at kCameraBaud, and a host must run
// the same rate: a UART more than about 2 % away (a USB adapter asked for
// 56000 makes 55944..56074) garbles every byte.
inline constexpr int kMinSpeedCode = 1;
inline constexpr int kMaxSpeedCode = 5;
inline constexpr uint32_t kCameraBaud[6] = {0, 9600, 19200, 38400, 57600, 115200};
inline constexpr uint32_t kHostBaud[6] = {0, 9600, 19200, 38400, 57600, 115200};
// Arguments of the speed command: the rate's first four digits read as hex.
inline constexpr uint8_t kSpeedDigits[6][2] = {
    {0, 0}, {0x96, 0x00}, {0x19, 0x20}, {0x38, 0x40}, {0x57, 0x60}, {0x11, 0x52}};

// The status state code of a camera in its ordinary mode.
inline constexpr uint8_t kStateOrdinary = 3;

}  // namespace camera_protocol
