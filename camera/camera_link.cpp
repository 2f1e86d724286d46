// SPDX-License-Identifier: GPL-2.0-or-later
#include "camera/camera_link.h"

#include <cstring>

#include "link/clock.h"

CameraLink::CameraLink(SerialBackend& backend) : PacketLink(backend) {
  // The base has set the result fields and packetSize; these are the
  // connection's starting point: camera assumed at 9600, nothing open yet.
  targetSpeedCode = protocol::kMaxSpeedCode;
  cameraSpeedCode = protocol::kMinSpeedCode;
  MarkExchange();
  port.reset();
  leadInExpected = false;
  // Nothing reads the block before a query fills it, but a defined value
  // keeps a stray early read (the link flag) from depending on garbage.
  std::memset(statusBlock, 0, sizeof statusBlock);
}

// Destroying the link does not close the port: its owner closes it first.
CameraLink::~CameraLink() = default;
