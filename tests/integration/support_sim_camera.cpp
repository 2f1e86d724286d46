// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/integration/support_sim_camera.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "link/protocol.h"

// Supplies what the camera tests share: port names that lead nowhere, records preset with marker
// values, a report recorder, a repeatable image and temporary files. Ports are unmapped before a
// simulator starts, because setenv overwrites any mapping already there.
void UnmapAllComPorts() {
  for (int n = protocol::kFirstPort; n <= protocol::kLastPort; ++n) {
    const std::string name = "JT605FW_COM" + std::to_string(n);
    // An empty mapping means "nothing behind this name", never a real port.
    setenv(name.c_str(), "/nonexistent/jt605fw-test-port", 1);
  }
}

RealLink::RealLink() = default;
RealLink::~RealLink() { static_cast<void>(link.ClosePort()); }  // always Ok

ConnectRecords::ConnectRecords() {
  summary.firmwareDigits = 0xDEADBEEF;
  std::memset(text, '?', sizeof text);
  text[kIdentTextSize - 1] = '\0';
  // Points into this object's own array, so a copied record would still refer to the original's
  // text.
  identity.text = text;
}

ProgressCallback ReportLog::Callback() {
  // The callback keeps a pointer to this log, which must therefore outlive the download and stay
  // in place.
  return [this](int32_t kind, int32_t percent, int32_t) -> int32_t {
    entries.push_back({kind, percent});
    return 1;
  };
}

std::vector<uint8_t> PatternImage() {
  std::vector<uint8_t> image(protocol::kFirmwareImageSize);
  // A fixed nonzero seed gives the same bytes on each call; from zero the shifts would yield only
  // zeros.
  uint32_t x = 0x2545F491;
  for (auto& b : image) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return image;
}

uint16_t WordXor(const std::vector<uint8_t>& image) {
  uint16_t v = 0;
  // Low byte first: 34 12 78 56 gives 0x1234 ^ 0x5678 = 0x444C. An odd last byte is left out.
  for (size_t i = 0; i + 1 < image.size(); i += 2)
    v ^= static_cast<uint16_t>(image[i] | image[i + 1] << 8);
  return v;
}

TempPath::TempPath(const std::string& stem) {
  char tmpl[] = "/tmp/jt605fw-it-XXXXXX";
  const int fd = mkstemp(tmpl);
  if (fd >= 0) close(fd);
  path = tmpl;  // the program under test overwrites it
  (void)stem;
}

TempPath::~TempPath() { std::remove(path.c_str()); }

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
