// SPDX-License-Identifier: GPL-2.0-or-later
// The status command on the fake line: every way it can end, and the status
// reads built on it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "camera/camera_link.h"
#include "tests/camera/support_camera_peer.h"
#include "tests/support/fake_line.h"
#include "tests/support/virtual_clock.h"

namespace {

// Sends the status command to a simulated camera on a fake line and checks how the link ends each
// kind of answer. Each case builds its own clock, line, camera and link, and sets the camera's
// faults before the peer is made, because the peer takes its options at that point. The first test
// calls QueryStatus itself and looks at the link's raw state; the second goes through ReadSummary
// and ReadIdentification and looks at what the caller gets. In both, the port must be open before
// the first query.
struct QueryCase {
  const char* what;
  void (*fault)(CameraOptions&);
  LinkResult result;
};

// One damaged packet is made good by a retry and ends in Ok, while five use up the retries and end
// in NoResponse. A refused command, an abandoned packet and a failed completion each keep a result
// of their own.
TEST(StatusQuery, EndsWithTheFirstFailingStepAndClearsTheLeadIn) {
  const QueryCase cases[] = {
      {"answered", [](CameraOptions&) {}, LinkResult::Ok},
      {"busy bytes before every answer", [](CameraOptions& o) { o.faults.busy = 3; }, LinkResult::Ok},
      {"one bad packet checksum", [](CameraOptions& o) { o.faults.badStatusChecksum = 1; },
       LinkResult::Ok},
      {"five bad packet checksums", [](CameraOptions& o) { o.faults.badStatusChecksum = 5; },
       LinkResult::NoResponse},
      {"packet abandoned", [](CameraOptions& o) { o.faults.abandonStatus = 1; },
       LinkResult::CameraError},
      {"refused", [](CameraOptions& o) { o.faults.refuse = {0x7F}; }, LinkResult::Rejected},
      {"completion fails", [](CameraOptions& o) { o.faults.failCompletion = {{0x7F, 0x01}}; },
       LinkResult::CameraError},
      {"silent", [](CameraOptions& o) { o.faults.silent = true; }, LinkResult::NoResponse},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualClock clock;
    FakeLine line{clock};
    CameraOptions options;
    options.status.ident = "STATUS QUERY CAMERA";
    c.fault(options);
    CameraPeer camera{line, 1, options};
    CameraLink link{line};
    ASSERT_EQ(link.OpenPort(1), LinkResult::Ok);
    const LinkResult result = link.QueryStatus();
    EXPECT_EQ(result, c.result) << "expected " << LinkResultName(c.result) << ", got "
                                << LinkResultName(result);
    EXPECT_EQ(link.linkResult, result);
    // Holds after failures as well, so a query that broke off can't affect how the next answer is
    // read.
    EXPECT_FALSE(link.leadInExpected);
    EXPECT_EQ(Hex(CommandBlocks(line, 1).front()), "7F 00 00 00 00 00 00 1A");
    // Only a successful query promises the block, which must then equal the camera's byte for
    // byte.
    if (result == LinkResult::Ok) {
      const auto& sent = camera.model.StatusBlock();
      EXPECT_EQ(std::memcmp(link.statusBlock, sent.data(), sent.size()), 0);
    }
  }
}

TEST(StatusQuery, ReadsPublishAndFillOnlyOnSuccess) {
  for (const bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent camera" : "answering camera");
    VirtualClock clock;
    FakeLine line{clock};
    CameraOptions options;
    options.status.ident = "READ CAMERA";
    options.status.versionLow = 0x07;
    options.faults.silent = silent;
    CameraPeer camera{line, 1, options};
    CameraLink link{line};
    ASSERT_EQ(link.OpenPort(1), LinkResult::Ok);
    link.targetSpeedCode = link.cameraSpeedCode;

    StatusSummary summary;
    // A marker that no version can decode to, since each byte of a real value is a single digit of
    // at most 15.
    summary.firmwareDigits = 0xDEADBEEF;
    const LinkResult read = link.ReadSummary(&summary);
    EXPECT_EQ(read, silent ? LinkResult::CameraUnavailable : LinkResult::Ok);
    EXPECT_EQ(link.GetUserResult(), silent ? -1002 : 0);
    // Expected even with the silent camera: the failure has moved to the user result, -1002, and
    // the link's own result is back to Ok.
    EXPECT_EQ(link.linkResult, LinkResult::Ok) << "published";
    EXPECT_EQ(summary.firmwareDigits, silent ? 0xDEADBEEFu : 0x00010007u);

    char text[kIdentTextSize] = "untouched";
    CameraIdentity identity;
    identity.text = text;
    EXPECT_EQ(link.ReadIdentification(&identity), silent ? LinkResult::CameraUnavailable : LinkResult::Ok);
    // After a failed read the caller's buffer keeps its old text.
    EXPECT_EQ(std::string(text), silent ? "untouched" : "READ CAMERA");
    // A null destination is allowed and doesn't change the result.
    EXPECT_EQ(link.ReadSummary(nullptr), silent ? LinkResult::CameraUnavailable : LinkResult::Ok);
  }
}

}  // namespace
