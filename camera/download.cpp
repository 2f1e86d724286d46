// SPDX-License-Identifier: GPL-2.0-or-later
#include "camera/camera_link.h"
#include "camera/firmware_checksum.h"
#include "link/duration.h"

namespace {

void PutBig16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value >> 8);
  p[1] = static_cast<uint8_t>(value & 0xFF);
}

// The camera takes the check value low byte first.
uint16_t SwapBytes(uint16_t value) { return static_cast<uint16_t>(value << 8 | value >> 8); }

// Percent after block k (from 0): (k + 1) * 100 / 2048, rounded down.
int32_t PercentAfterBlock(int block) {
  constexpr int kFull = 100;
  return static_cast<int32_t>((block + 1) * kFull / protocol::kFirmwareBlocks);
}

constexpr int32_t kReportedDone = 100;

}  // namespace

LinkResult CameraLink::BeginDownload(uint16_t argument) {
  userResult = 0;
  linkResult = LinkResult::Ok;
  ClearCommand();
  commandBlock[0] = protocol::kOpBeginDownload;
  PutBig16(commandBlock + 2, argument);
  linkResult = SendCommand();
  if (linkResult != LinkResult::Ok) return linkResult;
  // The camera prepares its memory: up to 30000 ms per completion byte.
  linkResult = AwaitCompletion(ToMs(protocol::kBeginDownloadTimeout));
  return linkResult;
}

LinkResult CameraLink::SendFirmwareBlock(const uint8_t* block, uint16_t blockNumber) {
  userResult = 0;
  linkResult = LinkResult::Ok;
  ClearCommand();
  commandBlock[0] = protocol::kOpFirmwareBlock;
  PutBig16(commandBlock + 2, blockNumber);
  linkResult = SendCommand();
  if (linkResult != LinkResult::Ok) return linkResult;
  // One 257-byte packet, up to five transmissions, 3000 ms for each answer.
  packetSize = protocol::kPacketSize;
  linkResult = SendDataPacket(block, protocol::kPacketSize);
  if (linkResult != LinkResult::Ok) return linkResult;
  linkResult = AwaitCompletion(ToMs(protocol::kCompletionTimeout));
  return linkResult;
}

LinkResult CameraLink::SendImageChecksum(uint16_t first, uint16_t second) {
  userResult = 0;
  linkResult = LinkResult::Ok;
  ClearCommand();
  commandBlock[0] = protocol::kOpImageChecksum;
  PutBig16(commandBlock + 2, first);
  PutBig16(commandBlock + 4, second);
  linkResult = SendCommand();
  if (linkResult != LinkResult::Ok) return linkResult;
  // The camera compares the value with what it received: up to 3000 ms per
  // completion byte, renewed by each busy byte.
  linkResult = AwaitCompletion(ToMs(protocol::kCompletionTimeout));
  return linkResult;
}

void CameraLink::SendEndCommand() {
  ClearCommand();
  commandBlock[0] = protocol::kOpEnd;
  linkResult = SendCommand();
  if (linkResult != LinkResult::Ok) return;
  // Up to 3000 ms per completion byte, renewed by each busy byte.
  linkResult = AwaitCompletion(ToMs(protocol::kCompletionTimeout));
  // The camera has left the connection and listens at 9600 again. Whether
  // the host follows does not change the outcome.
  if (linkResult == LinkResult::Ok) static_cast<void>(SetHostSpeed(protocol::kMinSpeedCode));
}

LinkResult CameraLink::Download(const uint8_t* image, const ProgressCallback& callback) {
  userResult = 0;
  linkResult = LinkResult::Ok;
  FirmwareChecksum checksum;
  int32_t lastPercent = 0;  // carried by a failure report

  const auto report = [&](ReportKind kind, int32_t percent) {
    return !callback || callback(kind, percent, 0) != 0;
  };
  // Exactly one closing report follows an answered start report.
  const auto fail = [&] {
    if (!report(ReportFailed, lastPercent)) linkResult = LinkResult::Cancelled;
  };

  [&] {
    if (image == nullptr) {
      linkResult = LinkResult::BadArgument;
      return;
    }
    if (!report(ReportStart, 0)) {
      linkResult = LinkResult::Cancelled;
      return;
    }
    if (BeginDownload(0) != LinkResult::Ok) return fail();

    for (int k = 0; k < protocol::kFirmwareBlocks; ++k) {
      const uint8_t* block = image + static_cast<size_t>(k) * protocol::kFirmwareBlockSize;
      // Each block is sent once; a block the camera did not take ends the
      // download, since a resend is only the packet exchange's business.
      if (SendFirmwareBlock(block, static_cast<uint16_t>(k)) == LinkResult::Ok) checksum.Fold(block);
      const int32_t percent = PercentAfterBlock(k);
      const bool goOn = report(ReportProgress, percent);
      lastPercent = percent;
      if (!goOn) linkResult = LinkResult::Cancelled;
      if (linkResult != LinkResult::Ok) return fail();
    }

    // Back to 9600 on both sides; the check value command decides the outcome.
    ChangeSpeed(protocol::kMinSpeedCode);
    if (SendImageChecksum(protocol::kChecksumArgument, SwapBytes(checksum.Value())) != LinkResult::Ok)
      return fail();
    SendEndCommand();
    if (linkResult != LinkResult::Ok) return fail();

    static_cast<void>(ClosePort());  // always Ok
    if (!report(ReportDone, kReportedDone)) linkResult = LinkResult::Cancelled;
  }();

  static_cast<void>(ClosePort());  // always Ok; every path leaves the port closed
  return PublishResult();
}

LinkResult CameraLink::Disconnect() {
  userResult = 0;
  linkResult = LinkResult::Ok;
  SendEndCommand();
  static_cast<void>(ClosePort());  // always Ok; whether or not the camera answered
  return PublishResult();
}
