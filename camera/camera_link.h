// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <functional>

#include "link/packet_link.h"
#include "link/status_records.h"

// Report kinds of a download's progress callback.
enum ReportKind : int32_t {
  ReportStart = 0,
  ReportProgress = 1,
  ReportDone = 2,
  ReportFailed = 3,
};

// (kind, percent, reserved = 0) -> not 0 to go on, 0 to stop. An empty
// function is "no callback": nothing is reported and nothing can stop it.
using ProgressCallback = std::function<int32_t(int32_t kind, int32_t percent, int32_t reserved)>;

// The camera link object of one update run: the packet link plus the camera's
// commands (status, connection and speed, firmware download).
class CameraLink : public PacketLink {
 public:
  explicit CameraLink(SerialBackend& backend);
  ~CameraLink() override;

  // --- Status ---------------------------------------------------------------
  LinkResult QueryStatus();
  void DecodeSummary(StatusSummary* dest);
  void DecodeIdentification(CameraIdentity* dest);

  // --- Connection, identification and speed ----------------------------------
  LinkResult ReadIdentification(CameraIdentity* identification) override;
  LinkResult ReadSummary(StatusSummary* summary) override;
  // portIndex 0 = try COM1..COM9, 1..9 = that port. Publishes; the caller reads
  // GetUserResult(). answeredAtOnce is written only on success.
  LinkResult Connect(int32_t portIndex, int32_t targetSpeed, StatusSummary* summary,
                     CameraIdentity* identification, int32_t* answeredAtOnce);
  // A named port probed as the search over COM1..COM9 probes each port: two
  // tries of the handshake and the speed command, and no status recovery
  // (no break) for a camera that answers neither. Several cameras updated at
  // once are each looked for so on every port there is.
  bool searchNamedPort = false;
  void Handshake();
  void EnterUpdateMode();
  void ChangeSpeed(int code);
  void RequestCameraSpeed(int code);
  void QueryStatusRecovering();

  // --- Firmware download ----------------------------------------------------
  // `image` holds protocol::kFirmwareImageSize bytes. Publishes.
  LinkResult Download(const uint8_t* image, const ProgressCallback& callback);
  LinkResult Disconnect();
  LinkResult BeginDownload(uint16_t argument);
  LinkResult SendFirmwareBlock(const uint8_t* block, uint16_t blockNumber);
  LinkResult SendImageChecksum(uint16_t first, uint16_t second);
  void SendEndCommand();

  uint8_t statusBlock[protocol::kStatusBlockSize];
};

// Byte positions in the status block.
namespace status_byte {
inline constexpr int kStateCode = 1;
inline constexpr int kVersionHigh = 2;
inline constexpr int kVersionLow = 3;
inline constexpr int kClock = 12;  // 4 bytes, big-endian
inline constexpr int kCountSelector = 19;
inline constexpr int kSizeFlag = 22;
inline constexpr int kFlags = 30;
inline constexpr int kLinkFlag = 32;
inline constexpr int kPrimaryCount = 56;
inline constexpr int kCount1 = 68;
inline constexpr int kIdentText = 90;  // 32 characters, then one more byte copied
}  // namespace status_byte
