// SPDX-License-Identifier: GPL-2.0-or-later
// The status decoders on arbitrary 256-byte blocks, and the camera clock
// conversion on arbitrary clock values, in time zones with and without
// daylight-saving time. The decoded records must stay in their ranges and
// the identification text must never run past its 33 bytes.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "camera/camera_link.h"
#include "camera/camera_time.h"
#include "fuzz/fuzz_input.h"
#include "link/protocol.h"

namespace {

// A backend with no ports: the decoders never touch the line.
class NoPorts : public SerialBackend {
 public:
  std::unique_ptr<SerialDevice> Open(const std::string&, SystemError& error) override {
    error = SystemError::Errno(ENOENT);
    return nullptr;
  }
};

const char* const kZones[] = {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0",
                              "AEST-10AEDT,M10.1.0,M4.1.0/3", "NZST-12NZDT,M9.5.0,M4.1.0/3"};

void CheckRange(const char* what, int value, int low, int high) {
  if (value < low || value > high) FuzzFail(what, low, value);
}

void CheckTime(const CameraTime& t) {
  bool zero = t.second == 0 && t.minute == 0 && t.hour == 0 && t.day == 0 && t.month == 0 && t.year == 0 &&
              t.weekday == 0 && t.yearDay == 0 && t.dst == 0;
  if (zero) return;  // a clock that could not be converted
  CheckRange("second", t.second, 0, 60);
  CheckRange("minute", t.minute, 0, 59);
  CheckRange("hour", t.hour, 0, 23);
  CheckRange("day", t.day, 1, 31);
  CheckRange("month", t.month, 0, 11);
  CheckRange("year since 1900", t.year, 97, 166);  // 1997 .. 2^32 half-seconds on
  CheckRange("weekday", t.weekday, 0, 6);
  CheckRange("day of the year", t.yearDay, 0, 365);
  CheckRange("dst", t.dst, 0, 1);
}

bool SameTime(const CameraTime& x, const CameraTime& y) { return std::memcmp(&x, &y, sizeof x) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using protocol::kStatusBlockSize;
  FuzzInput input(data, size);
  const uint8_t zone = input.Byte();
  setenv("TZ", kZones[zone % (sizeof kZones / sizeof kZones[0])], 1);
  tzset();

  static NoPorts backend;
  CameraLink link(backend);
  size_t got = 0;
  const uint8_t* block = input.Take(kStatusBlockSize, got);
  std::memset(link.statusBlock, 0, sizeof link.statusBlock);
  std::memcpy(link.statusBlock, block, got);
  const uint8_t* s = link.statusBlock;

  StatusSummary summary;
  link.DecodeSummary(&summary);
  CheckTime(summary.time);
  // Each of the four digits comes from one nibble, or from a decimal 0..99.
  for (int shift = 0; shift < 32; shift += 8) CheckRange("version digit", (summary.firmwareDigits >> shift) & 0xFF, 0, 15);
  const bool countsValid = (s[30] & 0x80) != 0;
  const int16_t primary = countsValid ? static_cast<int16_t>(s[56] << 8 | s[57]) : -1;
  if (summary.primaryCount != primary) FuzzFail("primaryCount", primary, summary.primaryCount);
  int16_t selected = -1;
  if (countsValid && s[19] >= 1 && s[19] <= 3) {
    const int at = 68 + 2 * (s[19] - 1);
    selected = static_cast<int16_t>(s[at] << 8 | s[at + 1]);
  }
  if (summary.selectedCount != selected) FuzzFail("selectedCount", selected, summary.selectedCount);
  const int16_t counts[4] = {primary, selected, -1, -1};
  for (int i = 0; i < 4; ++i)
    if (summary.counts[i] != counts[i]) FuzzFail("counts", counts[i], summary.counts[i]);
  const int32_t width = s[22] ? 1152 : 640;
  if (summary.imageWidth != width) FuzzFail("imageWidth", width, summary.imageWidth);
  if (summary.imageHeight != (s[22] ? 864 : 480)) FuzzFail("imageHeight", s[22] ? 864 : 480, summary.imageHeight);

  // The caller's buffer is exactly 33 bytes, so a longer copy is caught.
  std::unique_ptr<char[]> text(new char[kIdentTextSize]);
  std::memset(text.get(), 0x55, kIdentTextSize);
  CameraIdentity identity;
  identity.text = text.get();
  link.DecodeIdentification(&identity);
  if (identity.text != text.get()) FuzzFail("identification text pointer unchanged", 0, 1);
  if (text[kIdentTextSize - 1] != '\0') FuzzFail("identification text ends in NUL", 0, text[kIdentTextSize - 1]);
  if (std::memcmp(text.get(), s + 90, kIdentTextSize - 1) != 0) FuzzFail("identification text is bytes 90-121", 0, 1);
  if (!SameTime(identity.time, summary.time)) FuzzFail("both records carry the same time", 0, 1);

  // The clock conversion alone, on the clock of the block and on a fresh one.
  CameraTime direct;
  const uint32_t clock = static_cast<uint32_t>(s[12]) << 24 | s[13] << 16 | s[14] << 8 | s[15];
  DecodeCameraTime(clock, &direct);
  if (!SameTime(direct, summary.time)) FuzzFail("DecodeCameraTime agrees with DecodeSummary", 0, 1);
  uint32_t other = static_cast<uint32_t>(input.Word()) << 16 | input.Word();
  CameraTime again;
  DecodeCameraTime(other, &again);
  CheckTime(again);
  // An odd half-second is dropped.
  CameraTime even;
  DecodeCameraTime(other & ~1u, &even);
  if (!SameTime(even, again)) FuzzFail("odd half-second dropped", 0, 1);
  return 0;
}
