// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/camera_device.h"

CameraDevice::CameraDevice() = default;

// The base knows no camera; the camera layer provides both reads.
LinkResult CameraDevice::ReadIdentification(CameraIdentity* /*identification*/) { return LinkResult::Ok; }

LinkResult CameraDevice::ReadSummary(StatusSummary* /*summary*/) { return LinkResult::Ok; }

LinkResult CameraDevice::PublishResult() {
  const LinkResult held = linkResult;
  userResult = UserResultFor(held);
  linkResult = LinkResult::Ok;
  return held;
}
