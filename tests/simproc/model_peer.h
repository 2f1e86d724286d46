// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <vector>

#include "sim/camera_model.h"
#include "tests/support/fake_line.h"

// The camera model as the far end of one port of a FakeLine: a whole camera
// in-process, on the virtual clock.
//   FakeLine line(clock); ModelPeer camera(2, options);
//   line.SetPresent(2, true); line.AttachPeer(2, &camera);
//   ... run the host code ...; camera.Record().Outcome() == "installed"
class ModelPeer : public LinePeer {
 public:
  explicit ModelPeer(int port, CameraOptions options = {});

  void OnHostBytes(FakeLine& line, const std::vector<uint8_t>& bytes, uint64_t atUs,
                   uint32_t hostBaud) override;
  void OnBreak(FakeLine& line, bool on, uint64_t atUs) override;

  CameraModel& Model() { return model; }
  const CameraModel& Model() const { return model; }
  const SimRecord& Record() const { return model.Record(); }
  int Port() const { return port; }

 private:
  int port;
  CameraModel model;
};
