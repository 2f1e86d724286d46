// SPDX-License-Identifier: GPL-2.0-or-later
// Decoding of the camera's status block: version digits, clock, counts,
// picture size and identification text.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "camera/camera_link.h"
#include "camera/camera_time.h"
#include "tests/support/test_environment.h"

namespace {

// No ports at all: the decoders never touch the line.
class NoPorts : public SerialBackend {
 public:
  // Returns no device and an error, so a link can be built on this backend but can't get an open
  // port from it.
  std::unique_ptr<SerialDevice> Open(const std::string&, SystemError& error) override {
    error = SystemError::Errno(ENOENT);
    return nullptr;
  }
};

class StatusDecode : public ::testing::Test {
 protected:
  // Bytes that a test doesn't set are then known to be 0, which several expected values depend on.
  void SetUp() override { std::memset(link.statusBlock, 0, sizeof link.statusBlock); }
  // Stores the high byte first: 300 becomes 01 2C.
  void Put16(int at, uint16_t v) {
    link.statusBlock[at] = static_cast<uint8_t>(v >> 8);
    link.statusBlock[at + 1] = static_cast<uint8_t>(v);
  }
  void PutClock(uint32_t v) {
    for (int i = 0; i < 4; ++i)
      link.statusBlock[status_byte::kClock + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  }
  // Decodes whatever the status block holds at that moment, so a test fills in its bytes before
  // calling it.
  StatusSummary Summary() {
    StatusSummary s;
    link.DecodeSummary(&s);
    return s;
  }

  // The link is built on the backend, so ports has to be declared first.
  NoPorts ports;
  CameraLink link{ports};
};

// The four characters that the updater shows and compares.
std::string VersionChars(uint32_t digits) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    // Each byte of the value is one digit, the highest byte first.
    const int d = static_cast<int>(digits >> (24 - 8 * i) & 0xFF);
    // Only the fourth character turns into a letter above 9: 15 becomes 'F'. In the first three,
    // 10 becomes ':', the character after '9'.
    s += static_cast<char>(i < 3 || d < 10 ? '0' + d : 'A' + (d - 10));
  }
  return s;
}
// Leaves out the first character: "123F" is shown as "2.3F".
std::string Shown(const std::string& c) { return std::string{c[1], '.', c[2], c[3]}; }

struct VersionCase {
  uint8_t high, low;
  uint32_t digits;
  const char* shown;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << "shows " << c.shown; }

class VersionDigits : public StatusDecode, public ::testing::WithParamInterface<VersionCase> {};

// Both bytes together form one number. Up to 99 it is split into decimal digits, so 0x002A = 42
// gives 4 and 2; above that each nibble is a digit, so 0x0105 gives 0, 1, 0, 5. The rows 0x63 and
// 0x64 stand on either side of that border.
TEST_P(VersionDigits, DecodesBothEncodings) {
  const VersionCase& c = GetParam();
  link.statusBlock[status_byte::kVersionHigh] = c.high;
  link.statusBlock[status_byte::kVersionLow] = c.low;
  const uint32_t digits = Summary().firmwareDigits;
  EXPECT_EQ(digits, c.digits) << std::hex << "expected 0x" << c.digits << ", got 0x" << digits;
  EXPECT_EQ(Shown(VersionChars(digits)), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VersionDigits,
    ::testing::Values(VersionCase{0x01, 0x05, 0x00010005, "1.05"},   // packed decimal
                      VersionCase{0x00, 0x2A, 0x00000402, "0.42"},   // plain number 42
                      VersionCase{0x00, 0x63, 0x00000909, "0.99"},   // largest plain number
                      VersionCase{0x00, 0x64, 0x00000604, "0.64"},   // 100 reads as packed
                      VersionCase{0x12, 0x3F, 0x0102030F, "2.3F"},   // nibble 15 kept
                      VersionCase{0x1A, 0x00, 0x010A0000, ":.00"}));  // nibble 10 after '9'

// Every clock test runs in UTC so that the expected calendar is fixed.
class CameraClock : public ::testing::Test {
 protected:
  void SetUp() override {
    savedTz = GetEnvironment("TZ");
    SetEnvironment("TZ", "UTC");
    // The C library keeps the zone it read earlier, so changing TZ has no dependable effect until
    // it is read again.
    ReloadTimeZone();
  }
  // Tests that run later in the same process would otherwise stay in UTC.
  void TearDown() override {
    SetEnvironment("TZ", savedTz);
    ReloadTimeZone();
  }
  // Optional so that a TZ that wasn't set can be told from one set to an empty string.
  std::optional<std::string> savedTz;
};

struct ClockCase {
  uint32_t clock;
  CameraTime expected;
};

// Comparing text instead of fields makes a failure print two readable dates. The year counts from
// 1900 and the month from 0, so both are adjusted here.
std::string Show(const CameraTime& t) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%d-%02d-%02d %02d:%02d:%02d wday %d yday %d dst %d", t.year + 1900,
                t.month + 1, t.day, t.hour, t.minute, t.second, t.weekday, t.yearDay, t.dst);
  return buf;
}

// The clock is halved to get seconds: 120 is 60 seconds, and 1 rounds down to 0. The largest
// clock, added to the 852076800 seconds between 1970 and 1997, no longer fits a signed 32-bit
// time, so the sum has to be made in a wider type.
TEST_F(CameraClock, DecodesHalfSecondsSince1997) {
  //                      sec min hour day mon year wday yday dst
  const ClockCase cases[] = {
      {0, {0, 0, 0, 1, 0, 97, 3, 0, 0}},             // a Wednesday
      {1, {0, 0, 0, 1, 0, 97, 3, 0, 0}},             // odd half-second dropped
      {120, {0, 1, 0, 1, 0, 97, 3, 0, 0}},           // one minute
      {2 * 86400, {0, 0, 0, 2, 0, 97, 4, 1, 0}},     // next day
      // Past the 32-bit time value of 2038: 2147483647 s after 1997-01-01
      // is 2065-01-19 03:14:07, a Monday, day 18 of the year.
      {0xFFFFFFFFu, {7, 14, 3, 19, 0, 165, 1, 18, 0}},
  };
  for (const ClockCase& c : cases) {
    CameraTime t;
    DecodeCameraTime(c.clock, &t);
    EXPECT_EQ(Show(t), Show(c.expected)) << "clock " << c.clock;
  }
}

TEST_F(CameraClock, LargestClockGivesTheSameRealDateInBothRecords) {
  NoPorts ports;
  CameraLink link{ports};
  // Filling the block with 0xFF gives the largest clock and also an identification text without a
  // terminator.
  std::memset(link.statusBlock, 0xFF, sizeof link.statusBlock);
  StatusSummary summary;
  char text[kIdentTextSize];
  CameraIdentity identity;
  // The caller supplies the text buffer, and it must hold kIdentTextSize bytes.
  identity.text = text;
  link.DecodeSummary(&summary);
  link.DecodeIdentification(&identity);
  // 165 years after 1900 is 2065; a time cut to 32 bits would give another year.
  EXPECT_EQ(summary.time.year, 165);
  EXPECT_EQ(Show(summary.time), Show(identity.time));
}

struct CountsCase {
  const char* what;
  uint8_t flags, selector;
  int16_t primary, selected;
};

// Only the top bit of the flags matters: 0x7F leaves both counts at -1, while 0x80 and 0xFF make
// them valid. The selector then picks the count at kCount1 + 2 * (selector - 1); outside 1 to 3
// the selected count is -1 and the primary one stays.
TEST_F(StatusDecode, CountsFollowTheValidFlagAndTheSelector) {
  const CountsCase cases[] = {
      {"flag clear", 0x7F, 1, -1, -1},
      {"selector 1", 0x80, 1, 0x0102, 0x1111},
      {"selector 2", 0x80, 2, 0x0102, 300},
      {"selector 3", 0xFF, 3, 0x0102, -1},  // 0xFFFF reads as -1
      {"selector 0", 0x80, 0, 0x0102, -1},
      {"selector 4", 0x80, 4, 0x0102, -1},
  };
  Put16(status_byte::kPrimaryCount, 0x0102);
  Put16(status_byte::kCount1, 0x1111);
  Put16(status_byte::kCount1 + 2, 300);
  Put16(status_byte::kCount1 + 4, 0xFFFF);
  for (const CountsCase& c : cases) {
    SCOPED_TRACE(c.what);
    link.statusBlock[status_byte::kFlags] = c.flags;
    link.statusBlock[status_byte::kCountSelector] = c.selector;
    const StatusSummary s = Summary();
    EXPECT_EQ(s.primaryCount, c.primary);
    EXPECT_EQ(s.selectedCount, c.selected);
    // The first two entries repeat the separate members, and the last two are -1 in every case.
    const int16_t counts[4] = {c.primary, c.selected, -1, -1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.counts[i], counts[i]) << "counts[" << i << "]";
    EXPECT_EQ(s.smallWidth, 96);
    EXPECT_EQ(s.smallHeight, 72);
  }
}

// Any bit makes the picture large, not just the lowest: 0x01 and 0xFF give the same size.
TEST_F(StatusDecode, SizeFlagChoosesThePictureSize) {
  const struct {
    uint8_t flag;
    int32_t width, height;
  } cases[] = {{0x00, 640, 480}, {0x01, 1152, 864}, {0xFF, 1152, 864}};
  for (const auto& c : cases) {
    link.statusBlock[status_byte::kSizeFlag] = c.flag;
    const StatusSummary s = Summary();
    // Without int the flag would be printed as a character.
    EXPECT_EQ(s.imageWidth, c.width) << "flag " << int{c.flag};
    EXPECT_EQ(s.imageHeight, c.height) << "flag " << int{c.flag};
  }
}

TEST_F(StatusDecode, SummaryIsKeptAndCopiedWhole) {
  // The high byte is still 0 from SetUp, so 0x42 is read as the plain number 66 and gives the
  // digits 6 and 6. Read as packed it would give 4 and 2.
  link.statusBlock[status_byte::kVersionLow] = 0x42;
  link.DecodeSummary(nullptr);  // no destination: still decoded into the link
  EXPECT_EQ(link.lastSummary.firmwareDigits, 0x00000606u);  // 66
}

TEST_F(StatusDecode, IdentificationIsTerminatedWhateverFollowsIt) {
  const std::string text = "NORVO JT605 ZOOM  SERIAL 0123456";  // 32 characters
  ASSERT_EQ(text.size(), 32u);
  std::memcpy(link.statusBlock + status_byte::kIdentText, text.data(), 32);
  for (const uint8_t after : {uint8_t{0x00}, uint8_t{'X'}, uint8_t{0xFF}}) {
    // This byte follows the 32 characters of the text. Whatever it holds, the result must end
    // before it.
    link.statusBlock[status_byte::kIdentText + 32] = after;
    // Four bytes more than the decoder may write, filled with '#', so that a write past the end
    // shows.
    char out[kIdentTextSize + 4];
    std::memset(out, '#', sizeof out);
    CameraIdentity identity;
    identity.text = out;
    link.DecodeIdentification(&identity);
    EXPECT_EQ(identity.text, out) << "the decoder never moves the pointer";
    EXPECT_EQ(std::string(out), text) << "byte 122 = " << int{after};
    EXPECT_EQ(out[kIdentTextSize], '#') << "nothing written past 33 bytes";
    EXPECT_EQ(std::string(link.identText), text);
  }
}

TEST_F(StatusDecode, IdentificationWithANulInsideEndsThere) {
  // The length is given because a string function would stop at the NUL after three characters.
  std::memcpy(link.statusBlock + status_byte::kIdentText, "ABC\0DEF", 7);
  char out[kIdentTextSize];
  CameraIdentity identity;
  identity.text = out;
  link.DecodeIdentification(&identity);
  // Read as a string the text ends at the NUL, but the bytes behind it were copied too, as the
  // next check shows.
  EXPECT_EQ(std::string(out), "ABC");
  EXPECT_EQ(std::memcmp(out, "ABC\0DEF", 7), 0) << "copied whole";
}

}  // namespace
