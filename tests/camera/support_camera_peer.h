// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <vector>

#include "sim/camera_model.h"
#include "tests/support/fake_line.h"

// The simulated camera on one port of a fake line. Answers that the camera
// sends at a speed other than the host's are lost, as on a real line.
class CameraPeer : public LinePeer {
 public:
  CameraPeer(FakeLine& line, int port, CameraOptions options = {});
  ~CameraPeer() override;

  CameraModel model;

  void OnHostBytes(FakeLine& line, const std::vector<uint8_t>& bytes, uint64_t atUs,
                   uint32_t hostBaud) override;
  void OnBreak(FakeLine& line, bool on, uint64_t atUs) override;

  int Lost() const { return lost; }

 private:
  FakeLine& line;
  int port;
  int lost = 0;
};

// A camera that answers in update mode straight away.
CameraOptions UpdateModeCamera();

// What the host wrote on `port`, one entry per write.
std::vector<std::vector<uint8_t>> HostWrites(const FakeLine& line, int port);
// The command blocks among them (8 bytes ending in 0x1A), in order.
std::vector<std::vector<uint8_t>> CommandBlocks(const FakeLine& line, int port);
// Their opcodes; handshake requests appear as 'H'.
std::vector<uint8_t> Exchanges(const FakeLine& line, int port);
int CountOpcode(const FakeLine& line, int port, uint8_t opcode);
std::string Hex(const std::vector<uint8_t>& bytes);
