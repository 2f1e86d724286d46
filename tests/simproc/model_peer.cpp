// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/simproc/model_peer.h"

ModelPeer::ModelPeer(int portNumber, CameraOptions options) : port(portNumber), model(std::move(options)) {}

void ModelPeer::OnHostBytes(FakeLine& line, const std::vector<uint8_t>& bytes, uint64_t atUs,
                            uint32_t hostBaud) {
  // The batch ends at `atUs`; each byte before the last arrived one byte
  // time earlier, which the camera's gap check needs.
  const size_t n = bytes.size();
  for (size_t i = 0; i < n; ++i) {
    uint64_t before = hostBaud ? (n - 1 - i) * 10'000'000ull / hostBaud : 0;
    uint64_t at = atUs > before ? atUs - before : 0;
    for (const Transmission& tx : model.OnHostByte(bytes[i], at, hostBaud)) line.Deliver(port, tx.bytes, tx.atUs);
  }
}

void ModelPeer::OnBreak(FakeLine&, bool on, uint64_t atUs) { model.OnBreak(on, atUs); }
