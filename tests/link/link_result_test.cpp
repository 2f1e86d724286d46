// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <climits>

#include "link/camera_device.h"
#include "tests/link/link_fixture.h"

namespace {

// Checks how CameraDevice turns its held link result into the code a user reads. PublishResult
// returns the held LinkResult, leaves the mapped 16-bit code for GetUserResult and puts linkResult
// back to Ok. Each row runs as its own case on a fresh device, and separate tests cover a repeated
// publication, a new device and the result names.
struct Publication {
  int32_t held;
  int16_t user;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Publication& c, std::ostream* os) { *os << "held " << c.held << " is " << c.user; }

class PublishResultTest : public ::testing::TestWithParam<Publication> {};

TEST_P(PublishResultTest, PublishesTheUserCodeAndResetsTheResult) {
  CameraDevice device;
  // The cast lets raw numbers without an enumerator, such as 19 or INT32_MIN, into the field.
  device.linkResult = static_cast<LinkResult>(GetParam().held);
  EXPECT_EQ(static_cast<int32_t>(device.PublishResult()), GetParam().held);
  EXPECT_EQ(device.GetUserResult(), GetParam().user);
  EXPECT_EQ(device.linkResult, LinkResult::Ok);
}

// Several held values share a user code, so the mapping cannot be reversed: 3 to 8 all give -1006.
// Values outside the table fall back to -1020, which 9, 13 and 16 also give.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, PublishResultTest,
    ::testing::Values(Publication{0, 0}, Publication{1, -1000}, Publication{2, -1011}, Publication{3, -1006},
                      Publication{4, -1006}, Publication{5, -1006}, Publication{6, -1006}, Publication{7, -1006},
                      Publication{8, -1006}, Publication{9, -1020}, Publication{10, -1004},
                      Publication{11, -1006}, Publication{12, -1006}, Publication{13, -1020},
                      Publication{14, -1002}, Publication{15, -1022}, Publication{16, -1020},
                      Publication{17, -1006}, Publication{18, -1002},
                      // Outside the table, negative values included.
                      Publication{19, -1020}, Publication{-1, -1020}, Publication{1000, -1020},
                      Publication{INT32_MIN, -1020}, Publication{INT32_MAX, -1020}));

TEST(PublishResult, SecondPublicationInARowIsZero) {
  CameraDevice device;
  device.linkResult = LinkResult::NoResponse;
  EXPECT_EQ(device.PublishResult(), LinkResult::NoResponse);
  EXPECT_EQ(device.GetUserResult(), -1006);
  // The first call reset the held result, so this one publishes Ok and overwrites -1006 with 0.
  EXPECT_EQ(device.PublishResult(), LinkResult::Ok);
  EXPECT_EQ(device.GetUserResult(), 0);
}

TEST(PublishResult, FreshDeviceHoldsNothing) {
  CameraDevice device;
  EXPECT_EQ(device.linkResult, LinkResult::Ok);
  EXPECT_EQ(device.GetUserResult(), 0);
  EXPECT_EQ(device.packetSize, 0);
  EXPECT_EQ(device.targetSpeedCode, 5);
  EXPECT_EQ(device.cameraSpeedCode, 1);
}

TEST(LinkResultName, NamesKnownValuesAndFlagsOthers) {
  EXPECT_STREQ(LinkResultName(LinkResult::NoResponse), "NoResponse");
  EXPECT_STREQ(LinkResultName(LinkResult::CameraUnavailable), "CameraUnavailable");
  EXPECT_STREQ(LinkResultName(static_cast<LinkResult>(19)), "Unknown");
}

}  // namespace
