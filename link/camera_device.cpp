// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/camera_device.h"

#include "link/wait.h"

CameraDevice::CameraDevice() = default;

// The base knows no camera; the camera layer provides both reads.
LinkResult CameraDevice::ReadIdentification(CameraIdentity* /*identification*/) { return LinkResult::Ok; }

LinkResult CameraDevice::ReadSummary(StatusSummary* /*summary*/) { return LinkResult::Ok; }

// An operation that a stop cut short ends Cancelled, whatever its steps
// made of the waits that returned at once.
LinkResult CameraDevice::PublishResult() {
  const LinkResult held = StopHolds() ? LinkResult::Cancelled : linkResult;
  userResult = UserResultFor(held);
  linkResult = LinkResult::Ok;
  return held;
}
