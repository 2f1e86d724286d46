// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "link/link_result.h"
#include "link/status_records.h"

// Base of the camera link object: the connection's speed codes, the decoded
// status records and the result fields. The two status reads are provided by
// the camera layer.
class CameraDevice {
 public:
  CameraDevice();
  virtual ~CameraDevice() = default;
  CameraDevice(const CameraDevice&) = delete;
  CameraDevice& operator=(const CameraDevice&) = delete;

  // Outer operations: publish their result; return it as it was before.
  virtual LinkResult ReadIdentification(CameraIdentity* identification);
  virtual LinkResult ReadSummary(StatusSummary* summary);

  // userResult = the user-level code of linkResult; linkResult = Ok.
  // Returns the value linkResult held.
  LinkResult PublishResult();
  int16_t GetUserResult() const { return userResult; }

  int32_t targetSpeedCode = 5;
  int32_t cameraSpeedCode = 1;
  int16_t packetSize = 0;
  StatusSummary lastSummary;
  CameraTime identTime;
  char identText[kIdentTextSize] = {};
  int16_t userResult = 0;
  LinkResult linkResult = LinkResult::Ok;
};
