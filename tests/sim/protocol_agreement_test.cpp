// SPDX-License-Identifier: GPL-2.0-or-later
// The host and the simulated camera each state the protocol on their own;
// here, and only here, the two statements meet. A value that differs is a
// fault on one side that no exchange against the simulator would show.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "camera/camera_link.h"
#include "link/protocol.h"
#include "sim/camera_protocol.h"
#include "sim/demo_firmware.h"
#include "sim/status_block.h"
#include "workflow/firmware_file.h"

namespace {

namespace host = protocol;
namespace camera = camera_protocol;
using namespace firmware_file;

// Each case sets one protocol byte as the host states it beside the same byte as the camera states
// it, and SameByte runs once for each case. The name serves as the test's suffix, so it must be
// unique and hold only letters, digits and underscores. Brace initialisation also guards the
// range: a constant that does not fit in a uint8_t fails to compile instead of being cut short.
struct ByteCase {
  const char* name;
  uint8_t host;
  uint8_t camera;
};

// googletest prints a parameter through this operator; without it a failing case would be shown as
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ByteCase& c) { return out << c.name; }

class SameByte : public testing::TestWithParam<ByteCase> {};

TEST_P(SameByte, OnBothSides) {
  // The casts to int matter: a uint8_t goes to a stream as a character, not as a number, even
  // after std::hex.
  EXPECT_EQ(GetParam().host, GetParam().camera)
      << GetParam().name << ": host sends/expects 0x" << std::hex << int(GetParam().host)
      << ", camera 0x" << int(GetParam().camera);
}

// Only bytes listed here are compared, so a byte added to the protocol needs its own line.
INSTANTIATE_TEST_SUITE_P(
    Protocol, SameByte,
    testing::Values(ByteCase{"accept", host::kAccept, camera::kAccept},
                    ByteCase{"refuse", host::kRefuse, camera::kRefuse},
                    ByteCase{"not_ready", host::kNotReady, camera::kNotReady},
                    ByteCase{"busy", host::kBusy, camera::kBusy},
                    ByteCase{"lead_in", host::kLeadIn, camera::kLeadIn},
                    ByteCase{"completed", host::kCompleted, camera::kCompleted},
                    ByteCase{"abandoned", host::kAbandoned, camera::kAbandoned},
                    ByteCase{"packet_ok", host::kPacketOk, camera::kPacketOk},
                    ByteCase{"packet_resend", host::kPacketResend, camera::kPacketResend},
                    ByteCase{"end_of_block", host::kEndOfBlock, camera::kEndOfBlock},
                    ByteCase{"op_status", host::kOpStatus, camera::kOpStatus},
                    ByteCase{"op_speed", host::kOpSpeed, camera::kOpSpeed},
                    ByteCase{"op_update_mode", host::kOpUpdateMode, camera::kOpUpdateMode},
                    ByteCase{"op_begin_download", host::kOpBeginDownload, camera::kOpBeginDownload},
                    ByteCase{"op_firmware_block", host::kOpFirmwareBlock, camera::kOpFirmwareBlock},
                    ByteCase{"op_image_checksum", host::kOpImageChecksum, camera::kOpImageChecksum},
                    ByteCase{"op_end", host::kOpEnd, camera::kOpEnd},
                    ByteCase{"state_ordinary", host::kStateOrdinary, camera::kStateOrdinary}),
    [](const testing::TestParamInfo<ByteCase>& info) { return std::string(info.param.name); });

TEST(ProtocolAgreement, SizesOfBlocksPacketsAndImage) {
  EXPECT_EQ(host::kCommandBlockSize, camera::kCommandBlockSize);
  // The cast keeps the comparison between unsigned values, whatever type the host declares its
  // size with.
  EXPECT_EQ(static_cast<size_t>(host::kPacketSize), camera::kPacketSize);
  EXPECT_EQ(host::kStatusBlockSize, camera::kStatusBlockSize);
  EXPECT_EQ(host::kFirmwareBlockSize, camera::kFirmwareBlockSize);
  EXPECT_EQ(host::kFirmwareBlocks, camera::kFirmwareBlocks);
  EXPECT_EQ(host::kFirmwareImageSize, camera::kFirmwareImageSize);
}

TEST(ProtocolAgreement, HandshakeTexts) {
  EXPECT_EQ(host::kHandshakeSize, camera::kHandshakeSize);
  // STREQ compares the characters; EXPECT_EQ on two char pointers would compare addresses. It
  // stops at the terminating null, so the size is checked separately.
  EXPECT_STREQ(host::kHandshakeRequest, camera::kHandshakeRequest);
  EXPECT_STREQ(host::kHandshakeReply, camera::kHandshakeReply);
}

// The host paces at least what the camera needs between two exchanges.
TEST(ProtocolAgreement, HostWaitsTheGapTheCameraNeeds) {
  // An inequality on purpose: a longer host gap passes, and only a shorter one fails.
  EXPECT_GE(host::kCommandGap, camera::kCommandGap);
}

TEST(ProtocolAgreement, SpeedCodesRatesAndDigits) {
  EXPECT_EQ(host::kMinSpeedCode, camera::kMinSpeedCode);
  EXPECT_EQ(host::kMaxSpeedCode, camera::kMaxSpeedCode);
  // The tables are indexed by the speed code itself and both ends are included, so entries outside
  // the host's range are not compared.
  for (int code = host::kMinSpeedCode; code <= host::kMaxSpeedCode; ++code) {
    SCOPED_TRACE("speed code " + std::to_string(code));
    EXPECT_EQ(host::kHostBaud[code], camera::kHostBaud[code]);
    EXPECT_EQ(host::kCameraBaud[code], camera::kCameraBaud[code]);
    EXPECT_EQ(host::kSpeedDigits[code][0], camera::kSpeedDigits[code][0]);
    EXPECT_EQ(host::kSpeedDigits[code][1], camera::kSpeedDigits[code][1]);
  }
}

// Where the camera writes each field is where the host reads it.
TEST(ProtocolAgreement, StatusBlockPositions) {
  EXPECT_EQ(size_t(status_byte::kStateCode), status_layout::kStateCode);
  EXPECT_EQ(size_t(status_byte::kVersionHigh), status_layout::kVersionHigh);
  EXPECT_EQ(size_t(status_byte::kVersionLow), status_layout::kVersionLow);
  EXPECT_EQ(size_t(status_byte::kClock), status_layout::kClock);
  EXPECT_EQ(size_t(status_byte::kCountSelector), status_layout::kCountSelector);
  EXPECT_EQ(size_t(status_byte::kSizeFlag), status_layout::kSizeFlag);
  EXPECT_EQ(size_t(status_byte::kFlags), status_layout::kFlags);
  EXPECT_EQ(size_t(status_byte::kLinkFlag), status_layout::kLinkFlag);
  EXPECT_EQ(size_t(status_byte::kPrimaryCount), status_layout::kPrimaryCount);
  // Only the start is compared here: the host names the first count, the camera the whole run. A
  // run of another length would not show.
  EXPECT_EQ(size_t(status_byte::kCount1), status_layout::kCounts);
  EXPECT_EQ(size_t(status_byte::kIdentText), status_layout::kIdent);
}

// The simulator's demonstration file is one the host's file check accepts.
TEST(ProtocolAgreement, DemoFirmwareFileShape) {
  EXPECT_EQ(size_t(kFileSize), kDemoFileSize);
  EXPECT_EQ(size_t(kHeaderSize), kDemoHeaderSize);
  EXPECT_EQ(size_t(kVersionOffset), kDemoVersionOffset);
  // strncmp gives 0 for equal texts and looks at no more than kHeaderTextLength characters, so
  // what follows in the header may differ. The message prints both texts because the result alone
  // is just a number.
  EXPECT_EQ(std::strncmp(kHeaderText, kDemoHeaderText, kHeaderTextLength), 0)
      << "host expects \"" << kHeaderText << "\", demo file has \"" << kDemoHeaderText << "\"";
}

}  // namespace
