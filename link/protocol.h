// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>

// The camera's wire protocol: every byte value, size and time-out by name.
namespace protocol {

using std::chrono::milliseconds;

// Single-byte signals.
inline constexpr uint8_t kAccept = 0xD1;         // command accepted; host: handshake reply accepted
inline constexpr uint8_t kRefuse = 0xE1;         // command refused
inline constexpr uint8_t kNotReady = 0x10;
inline constexpr uint8_t kBusy = 0xF0;           // keep waiting, fresh time-out
inline constexpr uint8_t kLeadIn = 0x01;         // data follow
inline constexpr uint8_t kCompleted = 0x00;      // completion byte: done
inline constexpr uint8_t kAbandoned = 0xE2;      // camera gives up a transfer
inline constexpr uint8_t kPacketOk = 0xD2;
inline constexpr uint8_t kPacketResend = 0xE3;

// Command blocks.
inline constexpr size_t kCommandBlockSize = 8;
inline constexpr uint8_t kEndOfBlock = 0x1A;
inline constexpr uint8_t kOpStatus = 0x7F;
inline constexpr uint8_t kOpSpeed = 0x41;
inline constexpr uint8_t kOpFirmwareBlock = 0x1D;
inline constexpr uint8_t kOpBeginDownload = 0x1E;
inline constexpr uint8_t kOpImageChecksum = 0x21;
inline constexpr uint8_t kOpUpdateMode = 0x8D;
inline constexpr uint8_t kOpEnd = 0xAE;

// Buffers and packets.
inline constexpr size_t kBufferSize = 2048;
inline constexpr size_t kStatusBlockSize = 256;
inline constexpr int16_t kPacketSize = 257;  // 256 data bytes and the XOR
inline constexpr int kPacketAttempts = 5;
inline constexpr int16_t kAttemptsPerCommand = 3;

// Handshake with a camera in update mode.
inline constexpr size_t kHandshakeSize = 12;
inline constexpr char kHandshakeRequest[kHandshakeSize + 1] = "JT605FW-HELO";
inline constexpr char kHandshakeReply[kHandshakeSize + 1] = "JT605FW-REDY";

// Pacing and time-outs.
inline constexpr milliseconds kCommandGap{100};        // after the last exchange
inline constexpr milliseconds kReplyTimeout{3000};     // acceptance / ack / lead-in byte
inline constexpr milliseconds kNotReadyPause{500};
inline constexpr milliseconds kPacketReadTimeout{2000};
inline constexpr milliseconds kDrainPause{500};
inline constexpr milliseconds kWriteBudget{200};
inline constexpr milliseconds kReadInterval{30};       // between two bytes
inline constexpr milliseconds kWritePerByte{50};
inline constexpr milliseconds kOpenSettle{100};        // before reading the settings
inline constexpr milliseconds kBreakRecovery{2000};    // after a break ends
inline constexpr milliseconds kHandshakeReadTimeout{2000};
inline constexpr milliseconds kHandshakeSettle{20};
inline constexpr milliseconds kCompletionTimeout{3000};
inline constexpr milliseconds kBeginDownloadTimeout{30000};

// Camera commands: status, connection and speed.
inline constexpr uint8_t kStateOrdinary = 3;  // status state codes the updater accepts
inline constexpr uint8_t kStateUpdate = 4;
inline constexpr milliseconds kStatusSettle{10};        // after a status query that succeeded
inline constexpr milliseconds kSpeedSettle{400};        // speed change, then status query
inline constexpr milliseconds kRecoveryStart{1500};     // first query failed, before the passes
inline constexpr milliseconds kRecoveryPreBreak{100};
inline constexpr milliseconds kRecoveryBreak{350};      // break held on the line
inline constexpr milliseconds kRecoveryPostBreak{100};
inline constexpr milliseconds kRecoveryHostSettle{200}; // after the host went back to 9600
inline constexpr milliseconds kRecoverySpeedSettle{200};
inline constexpr milliseconds kConnectStepPause{100};   // between the steps of a connection
inline constexpr milliseconds kScanRetryPause{1000};    // between the tries on one port
inline constexpr milliseconds kUpdateModeSettle{500};   // 0x8D done, before the handshake
inline constexpr int kFirstPort = 1;                    // COM1
inline constexpr int kLastPort = 9;                     // COM9

// Firmware image.
inline constexpr size_t kFirmwareImageSize = 524288;
inline constexpr size_t kFirmwareBlockSize = 256;
inline constexpr int kFirmwareBlocks = 2048;
inline constexpr uint16_t kChecksumArgument = 19;

// Line speeds by speed code 1..5. At code 4 the host runs the camera's own
// 57600: an old PC UART asked for 56000 made 57600 anyway (divisor 2 of
// 115200), but USB adapters make 55944 to 56074, 2.7-2.9 % off the camera,
// more than a UART tolerates.
inline constexpr int kMinSpeedCode = 1;
inline constexpr int kMaxSpeedCode = 5;
inline constexpr uint32_t kHostBaud[6] = {0, 9600, 19200, 38400, 57600, 115200};
inline constexpr uint32_t kCameraBaud[6] = {0, 9600, 19200, 38400, 57600, 115200};
// Bytes 2 and 3 of the speed command: the speed's first digits as hex digits.
inline constexpr uint8_t kSpeedDigits[6][2] = {
    {0, 0}, {0x96, 0x00}, {0x19, 0x20}, {0x38, 0x40}, {0x57, 0x60}, {0x11, 0x52}};

inline constexpr bool IsSpeedCode(int code) { return code >= kMinSpeedCode && code <= kMaxSpeedCode; }

}  // namespace protocol
