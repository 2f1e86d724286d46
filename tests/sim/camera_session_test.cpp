// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "link/protocol.h"
#include "sim/camera_model.h"
#include "sim/demo_firmware.h"
#include "sim/status_block.h"
#include "tests/simproc/sim_summary.h"

namespace {

using namespace protocol;
using Bytes = std::vector<uint8_t>;

// Plays sessions against CameraModel and checks the record it keeps of them. The gap tests measure
// the pause between the end of one exchange and the next command, with 100 ms as the least
// allowed; the download tests check what is stored and which outcome is reported. Session runs on
// a line without byte times and always at 9600, while FeedTimed sends single bytes on a timed
// line. The last tests check the bytes of the status block, the version texts and the demo
// firmware file.
Bytes Block(uint8_t op, uint16_t arg1 = 0) {
  return {op, 0, uint8_t(arg1 >> 8), uint8_t(arg1), 0, 0, 0, kEndOfBlock};
}
Bytes Speed(int code) { return {kOpSpeed, 0, kSpeedDigits[code][0], kSpeedDigits[code][1], 0, 0, 0, kEndOfBlock}; }
Bytes CheckValue(uint16_t value) {
  return {kOpImageChecksum, 0, 0, uint8_t(kChecksumArgument), uint8_t(value), uint8_t(value >> 8), 0, kEndOfBlock};
}

// A camera on a line without line time, so that every gap is exactly the
// pause the test makes.
class Session {
 public:
  // Untimed is static because it runs before the session's members exist.
  explicit Session(CameraOptions o = {}) : model(Untimed(o)) {}
  Bytes Send(const Bytes& bytes, uint64_t afterUs = 150'000) {
    // An answer takes no line time here, so lastUs is simply its atUs, and afterUs is the exact
    // gap the model sees after an answer.
    now = std::max(now, lastUs) + afterUs;
    Bytes got;
    // The host's speed is fixed, so a session can only go on after Speed(1), which keeps the
    // camera at 9600.
    for (const auto& tx : model.OnHostBytes(bytes, now, 9600)) {
      got.insert(got.end(), tx.bytes.begin(), tx.bytes.end());
      lastUs = std::max(lastUs, tx.atUs);
    }
    return got;
  }
  // One block command with its packet, acknowledged or not.
  Bytes SendBlock(int k, const uint8_t* data) {
    Bytes reply = Send(Block(kOpFirmwareBlock, uint16_t(k)));
    // The data must hold kFirmwareBlockSize readable bytes. The packet is sent even when the
    // command was refused.
    Bytes packet(data, data + kFirmwareBlockSize);
    packet.push_back(PacketChecksum(packet));
    // The packet needs no pause before it, since only commands are measured for their gap.
    Bytes more = Send(packet, 0);
    reply.insert(reply.end(), more.begin(), more.end());
    return reply;
  }
  // The image has to be a whole one, as each of the 2048 blocks is read from it at 256 times its
  // number. The check value goes out after the last block and before kOpEnd. The answers are
  // thrown away, so a failure shows only in the model's record.
  void Download(const Bytes& image, uint16_t check) {
    Send(Block(kOpBeginDownload));
    for (int k = 0; k < kFirmwareBlocks; ++k) SendBlock(k, &image[size_t(k) * kFirmwareBlockSize]);
    Send(Speed(1));
    Send(CheckValue(check));
    Send(Block(kOpEnd));
  }
  static CameraOptions Untimed(CameraOptions o) {
    o.lineTimed = false;
    return o;
  }
  CameraModel model;
  uint64_t now = 1'000'000;
  uint64_t lastUs = 0;
};

CameraOptions UpdateMode() {
  CameraOptions o;
  o.startInUpdateMode = true;
  return o;
}

TEST(SimGapCheckTest, CountsCommandsThatCameTooSoon) {
  struct Case {
    const char* name;
    uint64_t gapUs;
    int violations;
  } cases[] = {
      {"half", 50'000, 1},
      {"a millisecond short", 99'000, 1},
      {"a microsecond short", 99'999, 1},
      {"exact", 100'000, 0},
      {"long", 300'000, 0},
  };
  for (const auto& c : cases) {
    Session s;
    ASSERT_EQ(s.Send(Block(kOpStatus)).size(), 2u + kPacketSize);
    s.Send({kPacketOk}, 500);  // the completion byte ends the exchange
    s.Send(Block(kOpUpdateMode), c.gapUs);
    const SimRecord& r = s.model.Record();
    // The first command has no exchange before it, so two commands make one gap, and its length is
    // both the minimum and the total.
    EXPECT_EQ(r.gapsChecked, 1) << c.name;
    EXPECT_EQ(r.gapViolations, c.violations) << c.name;
    EXPECT_EQ(r.minGapUs, int64_t(c.gapUs)) << c.name;
    EXPECT_EQ(r.gapTotalUs, int64_t(c.gapUs)) << c.name;
  }
}

// On a pty the answer may go out later than planned; the host can only
// count from when it really went.
TEST(SimGapCheckTest, CountsFromWhenTheLastAnswerReallyWentOut) {
  const struct {
    uint64_t lateUs;
    uint64_t afterPlannedUs;
    int violations;
  } cases[] = {{0, 100'000, 0}, {800, 100'800, 0}, {800, 100'500, 1}};
  // With a delay of 800, a pause of 100,800 leaves exactly 100,000 and passes, while 100,500
  // leaves 99,700 and is a violation.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lateUs);
    Session s;
    ASSERT_EQ(s.Send(Block(kOpStatus)).size(), 2u + kPacketSize);
    s.Send({kPacketOk}, 500);
    // The delay belongs to the answer just sent, so it has to be reported before the next block
    // arrives.
    s.model.NoteLateWrite(c.lateUs);  // the completion byte went out this late
    s.Send(Block(kOpUpdateMode), c.afterPlannedUs);
    EXPECT_EQ(s.model.Record().gapViolations, c.violations);
    EXPECT_EQ(s.model.Record().minGapUs, int64_t(c.afterPlannedUs - c.lateUs));
  }
}

// Bytes that start leaving the host at `startUs`, one after the other at
// `baud`; returns when the last byte of the camera's answers has ended.
uint64_t FeedTimed(CameraModel& model, const Bytes& bytes, uint64_t startUs, uint32_t baud) {
  // Stays 0 when nothing is answered, so a caller may count on from the result only where an
  // answer is due.
  uint64_t lineEndUs = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint64_t arrivedUs = startUs + model.ByteTimeUs(baud, i + 1);  // at its stop bit
    for (const auto& tx : model.OnHostByte(bytes[i], arrivedUs, baud))
      lineEndUs = std::max(lineEndUs, tx.atUs + model.ByteTimeUs(tx.baud, tx.bytes.size()));
  }
  return lineEndUs;
}

// With line time the gap is the quiet time on the line: from the stop bit of
// the completion byte to the start bit of the next block, not from the
// completion's start or to the first byte's arrival (each a byte time more).
TEST(SimGapCheckTest, OnATimedLineCountsTheQuietTimeBetweenTheBytes) {
  const struct {
    uint64_t quietUs;
    int violations;
  } cases[] = {{100'000, 0}, {100'250, 0}, {99'999, 1}, {99'000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quietUs);
    CameraModel model;  // line-timed
    // The cases miss the minimum by at most 1000 µs. With a byte time above that, counting one
    // byte too many would lift 99,000 over 100,000 and hide the violation, so the test can tell
    // the two ways of counting apart.
    ASSERT_GT(model.ByteTimeUs(9600), 1000u);
    // Each feed starts where the last answer ended, so the only silence before the measured
    // command is quietUs.
    const uint64_t packetEndUs = FeedTimed(model, Block(kOpStatus), 1'000'000, 9600);
    const uint64_t completionEndUs = FeedTimed(model, {kPacketOk}, packetEndUs, 9600);
    FeedTimed(model, Block(kOpUpdateMode), completionEndUs + c.quietUs, 9600);
    const SimRecord& r = model.Record();
    ASSERT_EQ(r.gapsChecked, 1);
    EXPECT_EQ(r.minGapUs, int64_t(c.quietUs));
    EXPECT_EQ(r.gapViolations, c.violations);
  }
}

// The simulator wakes shortly before this moment, so its own wake-up from a
// long idle does not land in the gap it measures.
TEST(SimGapCheckTest, KnowsWhenTheNextBlockMayComeAtTheEarliest) {
  CameraModel model;
  uint64_t earliestUs = 0;
  EXPECT_FALSE(model.EarliestNextCommandUs(earliestUs));
  const uint64_t packetEndUs = FeedTimed(model, Block(kOpStatus), 1'000'000, 9600);
  const uint64_t completionEndUs = FeedTimed(model, {kPacketOk}, packetEndUs, 9600);
  ASSERT_TRUE(model.EarliestNextCommandUs(earliestUs));
  EXPECT_EQ(earliestUs, completionEndUs + 100'000);
  model.NoteLateWrite(700);  // the completion went out this late
  ASSERT_TRUE(model.EarliestNextCommandUs(earliestUs));
  EXPECT_EQ(earliestUs, completionEndUs + 100'700);
}

// The transfer's gaps, where the host waits the minimum and nothing longer,
// are also counted on their own: the connection's longer pauses do not
// raise their mean.
TEST(SimGapCheckTest, CountsTheTransfersGapsApart) {
  Session s(UpdateMode());
  s.Send(Speed(1));
  s.Send(Speed(1), 600'000);
  s.Send(Block(kOpBeginDownload), 100'200);
  s.Send(Block(kOpFirmwareBlock, 0), 100'100);
  // There are three gaps: 600,000 before the second speed command, then 100,200 and 100,100. Only
  // the last two belong to the transfer, so its total is 200,300.
  const SimRecord& r = s.model.Record();
  EXPECT_EQ(r.gapsChecked, 3);
  EXPECT_EQ(r.transferGapsChecked, 2);
  EXPECT_EQ(r.transferGapTotalUs, 200'300);
  EXPECT_EQ(r.transferMinGapUs, 100'100);
}

TEST(SimGapCheckTest, TheSpeedAcceptanceEndsItsExchangeAndHandshakesDoNotCount) {
  Session s(UpdateMode());
  s.Send(Speed(1));  // first command: nothing to measure from
  EXPECT_EQ(s.model.Record().gapsChecked, 0);
  s.Send(Speed(1), 20'000);  // 20 ms after the acceptance
  // The handshake neither counts as a command nor restarts the measurement: the next gap is 200 +
  // 20 = 220 ms from the speed acceptance. Counted from the handshake it would be 20 ms and a
  // second violation.
  s.Send({'J', 'T', '6', '0', '5', 'F', 'W', '-', 'H', 'E', 'L', 'O'}, 200'000);
  s.Send({kAccept}, 0);
  s.Send(Block(kOpBeginDownload), 20'000);  // 220 ms after the speed acceptance
  EXPECT_EQ(s.model.Record().gapsChecked, 2);
  EXPECT_EQ(s.model.Record().gapViolations, 1);
  EXPECT_EQ(s.model.Record().handshakesAcknowledged, 1);
}

// The check value is the XOR of the image as little-endian 16-bit words,
// sent with byte 4 low and byte 5 high.
TEST(SimCheckValueTest, MatchesTheXorOfLittleEndianWords) {
  struct Case {
    std::vector<size_t> offsets;  // where 0x5A stands
    uint16_t value;
  } cases[] = {{{}, 0x0000}, {{0}, 0x005A}, {{1}, 0x5A00}, {{0, 2}, 0x0000}, {{524287}, 0x5A00}};
  // Offset 0 is the low byte of a word and offset 1 the high one. At 0 and 2 two equal low bytes
  // cancel out to 0, and 524287 is the image's last byte, a high one.
  for (const auto& c : cases) {
    Bytes image(kFirmwareImageSize, 0);
    for (size_t at : c.offsets) image[at] = 0x5A;
    EXPECT_EQ(ImageCheckValue(image), c.value);
    for (bool right : {true, false}) {
      Session s(UpdateMode());
      s.Send(Block(kOpBeginDownload));
      // The camera starts from an erased (zero) image: only blocks with
      // something in them need to travel.
      for (size_t at : c.offsets) s.SendBlock(int(at / 256), &image[at / 256 * 256]);
      // Flipping one bit gives a wrong value even when the right one is 0.
      uint16_t sent = right ? c.value : uint16_t(c.value ^ 0x0100);
      EXPECT_EQ(s.Send(CheckValue(sent)),
                (Bytes{kAccept, right ? kCompleted : kChecksumMismatchCompletion}));
      EXPECT_EQ(s.model.Record().checkMatched, right);
      EXPECT_EQ(s.model.Record().checkValue, sent);
    }
  }
}

TEST(SimDownloadTest, AWholeImageIsInstalledAndReported) {
  Bytes image = DemoImage();
  Session s(UpdateMode());
  s.Download(image, ImageCheckValue(image));
  const SimRecord& r = s.model.Record();
  EXPECT_EQ(s.model.Image(), image);
  EXPECT_EQ(r.Outcome(), "installed");
  EXPECT_EQ(r.commands.at(kOpFirmwareBlock), kFirmwareBlocks);
  EXPECT_EQ(r.gapViolations, 0);
  EXPECT_FALSE(s.model.InUpdateMode());

  SimSummary summary;
  ASSERT_TRUE(ParseSimSummary(s.model.Summary(), summary)) << s.model.Summary();
  EXPECT_EQ(summary.outcome, "installed");
  EXPECT_EQ(summary.mode, "ordinary");
  EXPECT_EQ(summary.Commands(kOpFirmwareBlock), kFirmwareBlocks);
  EXPECT_EQ(summary.Commands(kOpBeginDownload), 1);
  EXPECT_EQ(summary.Commands(kOpImageChecksum), 1);
  EXPECT_EQ(summary.Commands(kOpEnd), 1);
  // The four others are the begin, speed, check and end commands that Download sends around the
  // blocks.
  EXPECT_EQ(summary.Number("commands_total"), kFirmwareBlocks + 4);
  EXPECT_EQ(summary.Number("blocks_stored"), kFirmwareBlocks);
  EXPECT_EQ(summary.Number("check_value"), ImageCheckValue(image));
  EXPECT_EQ(summary.Number("gap_violations"), 0);
  EXPECT_EQ(summary.Number("host_bytes"), int64_t(r.hostBytes));
  EXPECT_TRUE(summary.Flag("check_matched"));
  EXPECT_TRUE(summary.Flag("end_completed"));
  EXPECT_TRUE(summary.Flag("blocks_in_order"));
}

TEST(SimDownloadTest, OutcomeTellsWhatWentWrong) {
  Bytes image = DemoImage();
  uint16_t good = ImageCheckValue(image);
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas can't capture anything; the session, the image and
    // its right check value come in as arguments.
    void (*run)(Session&, const Bytes&, uint16_t);
    const char* outcome;
  } cases[] = {
      {"nothing began", [](Session& s, const Bytes&, uint16_t) { s.Send(Block(kOpEnd)); }, "none"},
      {"stopped half way",
       [](Session& s, const Bytes& img, uint16_t) {
         s.Send(Block(kOpBeginDownload));
         for (int k = 0; k < 1000; ++k) s.SendBlock(k, &img[size_t(k) * 256]);
       },
       "incomplete"},
      {"no end command",
       [](Session& s, const Bytes& img, uint16_t check) {
         s.Send(Block(kOpBeginDownload));
         for (int k = 0; k < kFirmwareBlocks; ++k) s.SendBlock(k, &img[size_t(k) * 256]);
         // Without kOpEnd even a complete image with a matching check value stays incomplete.
         s.Send(CheckValue(check));
       },
       "incomplete"},
      {"wrong check value",
       [](Session& s, const Bytes& img, uint16_t check) { s.Download(img, uint16_t(check + 1)); }, "failed"},
      {"end after a missing block",
       [](Session& s, const Bytes& img, uint16_t) {
         s.Send(Block(kOpBeginDownload));
         for (int k = 1; k < kFirmwareBlocks; ++k) s.SendBlock(k, &img[size_t(k) * 256]);
         // The value is computed over what the camera holds, so it matches, and the outcome is
         // failed for the missing block 0 alone.
         s.Send(CheckValue(ImageCheckValue(s.model.Image())));
         s.Send(Block(kOpEnd));
       },
       "failed"},
      {"all well", [](Session& s, const Bytes& img, uint16_t check) { s.Download(img, check); }, "installed"},
  };
  for (const auto& c : cases) {
    Session s(UpdateMode());
    c.run(s, image, good);
    EXPECT_EQ(s.model.Record().Outcome(), c.outcome) << c.name;
  }
}

TEST(SimDownloadTest, BlocksOutOfOrderOrTwiceAreNoted) {
  Session s(UpdateMode());
  Bytes data(256, 0x11);
  s.Send(Block(kOpBeginDownload));
  s.SendBlock(0, data.data());
  s.SendBlock(0, data.data());
  s.SendBlock(2, data.data());
  const SimRecord& r = s.model.Record();
  // All three blocks are accepted, but blocksStored counts different numbers, here 0 and 2. The
  // second block 0 is counted as a repeat.
  EXPECT_EQ(r.blocksAccepted, 3);
  EXPECT_EQ(r.blocksStored, 2);
  EXPECT_EQ(r.repeatedBlocks, 1);
  EXPECT_FALSE(r.blocksInOrder);
  EXPECT_EQ(r.lastBlock, 2);
}

TEST(SimDownloadTest, ABlockWhoseCompletionFailedIsNotKept) {
  CameraOptions o = UpdateMode();
  o.faults.failCompletion[kOpFirmwareBlock] = 0x01;
  Session s(o);
  Bytes data(256, 0x22);
  s.Send(Block(kOpBeginDownload));
  // The packet itself is acknowledged as good, and only the last byte reports the failure, so
  // kPacketOk alone does not mean that the block was stored.
  EXPECT_EQ(s.SendBlock(0, data.data()), (Bytes{kAccept, kPacketOk, 0x01}));
  EXPECT_EQ(s.model.Record().blocksStored, 0);
  EXPECT_EQ(s.model.Image()[0], 0);
}

TEST(SimDownloadTest, ResendsAndBadPacketsAreCounted) {
  CameraOptions o = UpdateMode();
  o.faults.resend = 1;
  Session s(o);
  Bytes data(256, 0x33);
  s.Send(Block(kOpFirmwareBlock, 0));
  Bytes bad(data);
  bad.push_back(0x00);  // XOR of 256 x 0x33 is 0
  bad.back() = 0x01;
  // A packet with a wrong checksum does not use up the fault: resend = 1 is still due for the
  // first good one. That makes two resend requests although only one packet was bad.
  EXPECT_EQ(s.Send(bad, 0), Bytes{kPacketResend});
  bad.back() = 0x00;
  EXPECT_EQ(s.Send(bad, 0), Bytes{kPacketResend});  // good, but the fault asks once more
  EXPECT_EQ(s.Send(bad, 0), (Bytes{kPacketOk, kCompleted}));
  const SimRecord& r = s.model.Record();
  EXPECT_EQ(r.hostPackets, 3);
  EXPECT_EQ(r.badHostPackets, 1);
  EXPECT_EQ(r.resendRequests, 2);
}

TEST(SimStatusBlockTest, FieldsLandWhereTheHostReadsThem) {
  StatusFields f;
  f.ident = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  f.versionHigh = 0x12;
  f.versionLow = 0x34;
  f.clock = 0x01020304;
  f.stateCode = 4;
  f.linkFlag = 1;
  f.sizeFlag = 0;
  f.countsValid = true;
  f.countSelector = 2;
  f.primaryCount = 0x0506;
  f.counts[0] = 0x0708;
  f.counts[1] = 0x090A;
  f.counts[2] = 0x0B0C;
  auto b = BuildStatusBlock(f);
  struct Case {
    size_t at;
    uint8_t value;
  } cases[] = {{1, 4},     {2, 0x12},  {3, 0x34},  {12, 1},    {13, 2},    {14, 3},   {15, 4},
               {19, 2},    {22, 0},    {30, 0x80}, {32, 1},    {56, 5},    {57, 6},   {68, 7},
               {69, 8},    {70, 9},    {71, 10},   {72, 11},   {73, 12},   {90, 'A'}, {121, '5'}};
  // Numbers go high byte first: the clock 0x01020304 fills bytes 12 to 15 with 1, 2, 3 and 4. The
  // 32 characters of ident run from byte 90 to 121, so '5' is the last.
  for (const auto& c : cases) EXPECT_EQ(b[c.at], c.value) << "byte " << c.at;
  f.countsValid = false;
  EXPECT_EQ(BuildStatusBlock(f)[30], 0);
}

TEST(SimStatusBlockTest, VersionTextBecomesTheBytesTheHostDecodes) {
  struct Case {
    const char* text;
    bool ok;
    uint8_t high, low;
  } cases[] = {
      {"1.05", true, 0x01, 0x05}, {"2.3A", true, 0x02, 0x3A}, {"0.42", true, 0x00, 42},
      {"9.99", true, 0x09, 0x99}, {"0.0A", false, 0, 0},       {"105", false, 0, 0},
      {"1,05", false, 0, 0},      {"A.05", false, 0, 0},       {"1.0", false, 0, 0},
  };
  // With a 0 before the point, the two characters behind it are read as a decimal number, so 0.42
  // gives 42 and 0.0A is refused. Otherwise they are taken as hex digits: 1.05 gives 0x05 and 2.3A
  // gives 0x3A. A missing point, a comma or a single character behind the point fails.
  for (const auto& c : cases) {
    uint8_t high = 0, low = 0;
    EXPECT_EQ(ParseCameraVersion(c.text, high, low), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(high, c.high) << c.text;
      EXPECT_EQ(low, c.low) << c.text;
    }
  }
}

TEST(SimDemoFirmwareTest, IsAValidFirmwareFile) {
  std::array<char, 4> version;
  ASSERT_TRUE(ParseFileVersion("1.06", version));
  Bytes file = MakeDemoFirmware(version);
  // The size is a header of 128 bytes plus the image of 524,288.
  ASSERT_EQ(file.size(), 524416u);
  EXPECT_EQ(std::memcmp(file.data(), "Norvo Lumiscape Prism JT605 Zoom camera. Firmwar", 48), 0);
  EXPECT_EQ(file[48], 'e');
  // Version 1.06 is stored as four digits without the point, in bytes 61 to 64.
  EXPECT_EQ(std::string(file.begin() + 61, file.begin() + 65), "0106");
  EXPECT_EQ(Bytes(file.begin() + 128, file.end()), DemoImage());
  // An erased image has the check value 0, so a demo image with 0 could not be told from it by
  // this value.
  EXPECT_NE(ImageCheckValue(DemoImage()), 0);
  EXPECT_FALSE(ParseFileVersion("1.6", version));
  EXPECT_FALSE(ParseFileVersion("x.06", version));
}

}  // namespace
