// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "camera/camera_link.h"
#include "platform/posix_serial_backend.h"
#include "tests/simproc/sim_process.h"

// The link on the real serial backend, with the ports that the tests map
// to their simulators (JT605FW_COMn) and no others.
struct RealLink {
  RealLink();
  ~RealLink();
  PosixSerialBackend backend;
  CameraLink link{backend};
};

// Unmaps COM1..COM9 so that no test reaches a real serial device.
void UnmapAllComPorts();

// The records that Connect fills, with values that show whether it did.
struct ConnectRecords {
  ConnectRecords();
  StatusSummary summary;
  char text[kIdentTextSize];
  CameraIdentity identity;
  int32_t answeredAtOnce = -7;
  bool SummaryWritten() const { return summary.firmwareDigits != 0xDEADBEEF; }
  bool TextWritten() const { return text[0] != '?'; }
};

// Every report of a download, in order.
struct ReportLog {
  struct Entry {
    int32_t kind, percent;
  };
  std::vector<Entry> entries;
  ProgressCallback Callback();
};

// A firmware image that differs from block to block.
std::vector<uint8_t> PatternImage();
// Its check value as the camera compares it: the XOR of its 16-bit words.
uint16_t WordXor(const std::vector<uint8_t>& image);
// A temporary file path that is removed with this object.
struct TempPath {
  explicit TempPath(const std::string& stem);
  ~TempPath();
  std::string path;
};
std::vector<uint8_t> ReadWholeFile(const std::string& path);
