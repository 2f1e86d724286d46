// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstring>

#include "camera/camera_link.h"
#include "camera/camera_time.h"
#include "link/duration.h"

namespace {

uint32_t ReadBig32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

int16_t ReadBig16(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] << 8 | p[1]));
}

// Two version bytes as four digits, the first in the top byte. A low byte up
// to 99 with a zero high byte is a plain number; anything else is packed
// decimal, where a nibble of 10 to 15 is kept as it is.
uint32_t VersionDigits(uint8_t high, uint8_t low) {
  constexpr uint8_t kLargestPlain = 99;
  uint32_t d[4];
  if (high == 0 && low <= kLargestPlain) {
    d[0] = 0;
    d[1] = 0;
    d[2] = low / 10u;
    d[3] = low % 10u;
  } else {
    d[0] = high >> 4;
    d[1] = high & 0x0Fu;
    d[2] = low >> 4;
    d[3] = low & 0x0Fu;
  }
  return d[0] << 24 | d[1] << 16 | d[2] << 8 | d[3];
}

constexpr uint8_t kCountsValid = 0x80;
constexpr int16_t kNoCount = -1;
constexpr int16_t kSmallWidth = 96;
constexpr int16_t kSmallHeight = 72;
constexpr int32_t kLargeWidth = 1152;
constexpr int32_t kLargeHeight = 864;
constexpr int32_t kPlainWidth = 640;
constexpr int32_t kPlainHeight = 480;

}  // namespace

LinkResult CameraLink::QueryStatus() {
  ClearCommand();
  commandBlock[0] = protocol::kOpStatus;

  // Block out, up to attemptsPerCommand times, 3000 ms for each acceptance.
  linkResult = SendCommand();
  if (linkResult != LinkResult::Ok) return linkResult;

  // The status packet is the one transfer that comes with a lead-in byte.
  // 3000 ms for the lead-in, then 2000 ms per packet attempt, five attempts.
  leadInExpected = true;
  linkResult = ReceiveData(statusBlock, static_cast<int32_t>(protocol::kStatusBlockSize),
                           protocol::kPacketSize);
  leadInExpected = false;

  // 3000 ms per completion byte, renewed by each busy byte.
  if (linkResult == LinkResult::Ok) linkResult = AwaitCompletion(ToMs(protocol::kCompletionTimeout));
  return linkResult;
}

void CameraLink::DecodeSummary(StatusSummary* dest) {
  DecodeCameraTime(ReadBig32(statusBlock + status_byte::kClock), &lastSummary.time);
  lastSummary.firmwareDigits =
      VersionDigits(statusBlock[status_byte::kVersionHigh], statusBlock[status_byte::kVersionLow]);

  int16_t primary = kNoCount;
  int16_t selected = kNoCount;
  if (statusBlock[status_byte::kFlags] & kCountsValid) {
    primary = ReadBig16(statusBlock + status_byte::kPrimaryCount);
    const uint8_t selector = statusBlock[status_byte::kCountSelector];
    if (selector >= 1 && selector <= 3)
      selected = ReadBig16(statusBlock + status_byte::kCount1 + 2 * (selector - 1));
  }
  lastSummary.primaryCount = primary;
  lastSummary.selectedCount = selected;
  lastSummary.counts[0] = primary;
  lastSummary.counts[1] = selected;
  lastSummary.counts[2] = kNoCount;
  lastSummary.counts[3] = kNoCount;

  lastSummary.smallWidth = kSmallWidth;
  lastSummary.smallHeight = kSmallHeight;
  const bool large = statusBlock[status_byte::kSizeFlag] != 0;
  lastSummary.imageWidth = large ? kLargeWidth : kPlainWidth;
  lastSummary.imageHeight = large ? kLargeHeight : kPlainHeight;

  if (dest != nullptr) *dest = lastSummary;
}

void CameraLink::DecodeIdentification(CameraIdentity* dest) {
  DecodeCameraTime(ReadBig32(statusBlock + status_byte::kClock), &identTime);
  // The 32 characters come with the byte after them, which becomes the NUL,
  // so the copy is terminated whatever the camera put there.
  std::memcpy(identText, statusBlock + status_byte::kIdentText, kIdentTextSize);
  identText[kIdentTextSize - 1] = '\0';

  if (dest == nullptr) return;
  dest->time = identTime;
  if (dest->text != nullptr) std::memcpy(dest->text, identText, kIdentTextSize);
}
