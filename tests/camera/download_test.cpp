// SPDX-License-Identifier: GPL-2.0-or-later
// Firmware download: check value, progress reports and every way it can end.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_link.h"
#include "camera/firmware_checksum.h"
#include "tests/camera/support_camera_peer.h"
#include "tests/support/fake_line.h"
#include "tests/support/virtual_clock.h"

namespace {

// Runs firmware downloads from a CameraLink to a simulated camera over a fake line, then compares
// what the link returned and reported with what the camera recorded and what the line logged.
// Camera() attaches the peer and opens port 1, so a test that wants an open port calls it before
// Download; the recorder then collects the reports while Download runs, and BlocksSent reads the
// log afterwards. Two tests need no line and feed FirmwareChecksum directly. The Ending table
// drives one test body through successful, failed and cancelled downloads, and tests with loops
// over ports build their own clock, line, camera and link for each case.
constexpr size_t kImageSize = protocol::kFirmwareImageSize;

// The port state is sampled during the call, because Download has closed the port by the time it
// returns and a test could no longer tell when that happened.
struct Report {
  int32_t kind, percent;
  bool portOpen;
};

// A progress callback that records every call and answers 0 to one chosen
// call (by kind, and for progress by block).
struct Recorder {
  std::vector<Report> calls;
  int32_t stopKind = -1;
  int stopBlock = -1;  // for ReportProgress: the block whose report answers 0
  const CameraLink* link = nullptr;
  int progressSeen = 0;

  // The lambda keeps a pointer to this recorder, so the recorder has to stay in place and alive
  // until the download ends.
  ProgressCallback Callback() {
    return [this](int32_t kind, int32_t percent, int32_t reserved) -> int32_t {
      EXPECT_EQ(reserved, 0);
      calls.push_back({kind, percent, link != nullptr && link->PortOpen()});
      // Counted before the stop test, so progressSeen - 1 is the index from zero of the report
      // being answered: stopBlock 500 answers 0 to the 501st progress report. That equals the
      // block number because blocks are reported one by one in order.
      if (kind == ReportProgress) ++progressSeen;
      if (kind != stopKind) return 1;
      if (kind == ReportProgress) return progressSeen - 1 == stopBlock ? 0 : 1;
      return 0;
    };
  }
  // Shortens a run of progress reports to one entry but keeps repeats of the other kinds, so a
  // second failure report would show: start, progress, progress, failed, failed gives four
  // entries.
  std::vector<int32_t> Kinds() const {
    std::vector<int32_t> k;
    for (auto& c : calls)
      if (k.empty() || k.back() != c.kind || c.kind != ReportProgress) k.push_back(c.kind);
    return k;
  }
};

class FirmwareDownload : public ::testing::Test {
 protected:
  // The peer comes first because its constructor makes the port present on the line. Call this
  // once per test: a second peer would attach before the first is destroyed, and the first one's
  // destructor would then detach the port.
  CameraPeer& Camera(CameraOptions options = UpdateModeCamera()) {
    camera = std::make_unique<CameraPeer>(line, 1, std::move(options));
    EXPECT_EQ(link.OpenPort(1), LinkResult::Ok);
    recorder.link = &link;
    return *camera;
  }
  // Block numbers of the firmware block commands, in the order sent.
  std::vector<int> BlocksSent() const {
    // Bytes 2 and 3 hold the block number, high byte first: 01 2C is 1 * 256 + 44 = 300.
    // Retransmitted commands stay in the list as repeats.
    std::vector<int> numbers;
    for (auto& b : CommandBlocks(line, 1))
      if (b[0] == protocol::kOpFirmwareBlock) numbers.push_back(b[2] << 8 | b[3]);
    return numbers;
  }
  std::vector<uint8_t> ChecksumCommand() const {
    for (auto& b : CommandBlocks(line, 1))
      if (b[0] == protocol::kOpImageChecksum) return b;
    return {};
  }

  // The order of these members matters: the line is built on the clock, the link on the line, and
  // the peer's destructor still calls the line, so the line must be destroyed after it.
  VirtualClock clock;
  FakeLine line{clock};
  std::unique_ptr<CameraPeer> camera;
  CameraLink link{line};
  Recorder recorder;
  // Braces here would ask for a list of two elements instead of kImageSize zeros.
  std::vector<uint8_t> image = std::vector<uint8_t>(kImageSize, 0);
};

// The byte's offset decides which half of the sum it is XORed into. 0x5A at offsets 0 and 2
// therefore cancels to 0, while offsets 0 and 1 fill both halves and give 0x5A5A.
TEST(FirmwareChecksum, FoldsEvenBytesLowAndOddBytesHigh) {
  const struct {
    std::vector<size_t> offsets;
    uint16_t value;
  } cases[] = {
      {{}, 0x0000}, {{0}, 0x005A}, {{1}, 0x5A00}, {{0, 2}, 0x0000}, {{2}, 0x005A},
      {{3}, 0x5A00}, {{255}, 0x5A00}, {{0, 1}, 0x5A5A},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> block(256, 0);
    for (size_t o : c.offsets) block[o] = 0x5A;
    FirmwareChecksum sum;
    sum.Fold(block.data());
    EXPECT_EQ(sum.Value(), c.value) << "0x5A at " << ::testing::PrintToString(c.offsets);
  }
}

TEST(FirmwareChecksum, MatchesTheXorOfLittleEndianWordsOverBlocks) {
  std::vector<uint8_t> data(4 * 256);
  uint32_t seed = 12345;
  // A generator with a fixed seed gives the same data in every run. The byte is taken from bit 16
  // up because the lowest bits of such a generator repeat after a few steps.
  for (auto& b : data) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  FirmwareChecksum sum;
  uint16_t words = 0;
  // The reference sum runs straight through the data. It can equal the sum folded block by block
  // because 256 is even, so a byte's parity in its block is its parity in the whole data.
  for (size_t i = 0; i < data.size(); i += 2) words ^= static_cast<uint16_t>(data[i] | data[i + 1] << 8);
  for (size_t k = 0; k < 4; ++k) sum.Fold(data.data() + 256 * k);
  EXPECT_EQ(sum.Value(), words);
}

TEST_F(FirmwareDownload, WholeImageWithoutCallback) {
  // i * 7 alone repeats every 256 bytes and would hide a block stored in the wrong place; i >> 9
  // goes up by one every 512 bytes, so neighbouring stretches differ.
  for (size_t i = 0; i < kImageSize; ++i) image[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  CameraPeer& cam = Camera();
  EXPECT_EQ(link.Download(image.data(), nullptr), LinkResult::Ok);
  EXPECT_EQ(link.GetUserResult(), 0);
  EXPECT_FALSE(link.PortOpen());

  std::vector<int> expected(protocol::kFirmwareBlocks);
  for (int k = 0; k < protocol::kFirmwareBlocks; ++k) expected[k] = k;
  // Comparing the whole list also rules out a block sent twice on a line without faults.
  EXPECT_EQ(BlocksSent(), expected);
  EXPECT_EQ(cam.model.Image(), image);
  EXPECT_TRUE(cam.model.Record().checkMatched);
  EXPECT_TRUE(cam.model.Record().endCompleted);
  EXPECT_EQ(cam.model.Record().gapViolations, 0);
  // Begin, the blocks, back to 9600, check value, end: nothing else.
  const std::vector<uint8_t> ops = Exchanges(line, 1);
  ASSERT_EQ(ops.size(), 2048u + 4);
  EXPECT_EQ(ops.front(), 0x1E);
  // The braces build a vector from the iterator pair, here the last three opcodes.
  EXPECT_EQ(Hex({ops.end() - 3, ops.end()}), "41 21 AE");
  EXPECT_EQ(Hex(CommandBlocks(line, 1).front()), "1E 00 00 00 00 00 00 1A");
  EXPECT_EQ(Hex(CommandBlocks(line, 1)[1]), "1D 00 00 00 00 00 00 1A");
  // The begin command is entry 0, so entry 301 carries block 300, which is 0x012C.
  EXPECT_EQ(Hex(CommandBlocks(line, 1)[301]), "1D 00 01 2C 00 00 00 1A");
  EXPECT_EQ(Hex(CommandBlocks(line, 1).back()), "AE 00 00 00 00 00 00 1A");
}

// The low half of the sum goes into byte 4 of the command and the high half into byte 5. The
// parity rule holds over the whole image: offset 1000 is even and 300001 odd, which gives 5A 5A,
// and the last offset is odd, which gives 00 5A.
TEST_F(FirmwareDownload, CheckValueTravelsLowByteFirst) {
  const struct {
    std::vector<size_t> offsets;
    const char* command;
  } cases[] = {
      {{}, "21 00 00 13 00 00 00 1A"},
      {{0}, "21 00 00 13 5A 00 00 1A"},
      {{1}, "21 00 00 13 00 5A 00 1A"},
      {{0, 2}, "21 00 00 13 00 00 00 1A"},
      {{kImageSize - 1}, "21 00 00 13 00 5A 00 1A"},
      {{1000, 300001}, "21 00 00 13 5A 5A 00 1A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.offsets));
    // A new line for each case keeps the log to one download, so the search below can't pick up
    // the command of an earlier case.
    VirtualClock caseClock;
    FakeLine caseLine{caseClock};
    CameraPeer cam{caseLine, 1, UpdateModeCamera()};
    CameraLink caseLink{caseLine};
    ASSERT_EQ(caseLink.OpenPort(1), LinkResult::Ok);
    std::vector<uint8_t> img(kImageSize, 0);
    for (size_t o : c.offsets) img[o] = 0x5A;
    EXPECT_EQ(caseLink.Download(img.data(), nullptr), LinkResult::Ok);
    // Stays empty if no check value command was sent, which then fails the comparison.
    std::string sent;
    for (auto& b : CommandBlocks(caseLine, 1))
      if (b[0] == protocol::kOpImageChecksum) sent = Hex(b);
    EXPECT_EQ(sent, c.command);
    EXPECT_TRUE(cam.model.Record().checkMatched);
  }
}

TEST_F(FirmwareDownload, ReportsStartEveryBlockAndDone) {
  Camera();
  EXPECT_EQ(link.Download(image.data(), recorder.Callback()), LinkResult::Ok);
  const auto& calls = recorder.calls;
  // One start report, 2048 blocks and one done report. This has to be an ASSERT because the loop
  // below indexes up to calls[2048].
  ASSERT_EQ(calls.size(), 2050u);
  EXPECT_EQ(calls.front().kind, ReportStart);
  EXPECT_EQ(calls.front().percent, 0);
  EXPECT_EQ(calls.back().kind, ReportDone);
  EXPECT_EQ(calls.back().percent, 100);
  EXPECT_FALSE(calls.back().portOpen) << "done is reported with the port closed";
  for (size_t k = 0; k < 2048; ++k) {
    const Report& r = calls[k + 1];
    ASSERT_EQ(r.kind, ReportProgress) << "block " << k;
    // The block being reported already counts as done and the division rounds down: block 19 gives
    // 2000 / 2048 = 0, block 20 gives 2100 / 2048 = 1, and block 2047 gives exactly 100.
    ASSERT_EQ(r.percent, static_cast<int32_t>((k + 1) * 100 / 2048)) << "block " << k;
    // calls[k] is the report before block k; for block 0 that is the start report, which is no
    // progress value.
    if (k > 0) {
      ASSERT_GE(r.percent, calls[k].percent);
    }
  }
  const struct {
    int block, percent;
  } marks[] = {{0, 0}, {19, 0}, {20, 1}, {1000, 48}, {1023, 50}, {2046, 99}, {2047, 100}};
  for (const auto& m : marks) EXPECT_EQ(calls[m.block + 1].percent, m.percent) << "block " << m.block;
}

// One row per way a download can end.
struct Ending {
  const char* what;
  CameraOptions camera;
  int32_t stopKind;      // the report that answers 0, -1 none
  int stopBlock;         // for progress
  LinkResult result;
  // In the table this is 0 for Ok, -1004 for Cancelled and -1006 for the other failures.
  int16_t userResult;
  std::vector<int32_t> kinds;  // report kinds, runs of progress shown once
  int32_t failedPercent;       // of the closing ReportFailed
  int lastBlock;               // highest block number sent, -1 none
  bool anythingSent;
};

// gtest finds this through the argument's namespace, so it has to stay beside Ending.
void PrintTo(const Ending& e, std::ostream* os) { *os << e.what; }

// Takes a plain function pointer, so the lambdas in the table can't capture anything.
CameraOptions With(void (*change)(CameraOptions&)) {
  CameraOptions o = UpdateModeCamera();
  change(o);
  return o;
}

class DownloadEnding : public FirmwareDownload, public ::testing::WithParamInterface<Ending> {};

TEST_P(DownloadEnding, ClosesThePortAndReportsOnce) {
  const Ending& e = GetParam();
  Camera(e.camera);
  recorder.stopKind = e.stopKind;
  recorder.stopBlock = e.stopBlock;
  const LinkResult result = link.Download(image.data(), recorder.Callback());
  EXPECT_EQ(result, e.result) << "got " << LinkResultName(result);
  EXPECT_EQ(link.GetUserResult(), e.userResult);
  EXPECT_FALSE(link.PortOpen());
  EXPECT_FALSE(line.IsOpen(1));
  EXPECT_EQ(recorder.Kinds(), e.kinds);
  if (!recorder.calls.empty() && recorder.calls.back().kind == ReportFailed) {
    EXPECT_EQ(recorder.calls.back().percent, e.failedPercent);
    // The rows that end in a failure report have a start report before it, so this index is in
    // range.
    const Report& before = recorder.calls[recorder.calls.size() - 2];
    if (before.kind == ReportProgress) {
      // The failure report repeats the percentage of the last progress report; with no block
      // reported yet it is 0.
      EXPECT_EQ(before.percent, e.failedPercent);
    }
  }
  const std::vector<int> blocks = BlocksSent();
  // Each block number appears in one run (the packet layer's retransmissions
  // of one command), never again later.
  std::vector<int> distinct;
  for (int b : blocks)
    if (distinct.empty() || distinct.back() != b) distinct.push_back(b);
  // Requires 0, 1, 2 and so on without a gap. A block sent again after a later one would start a
  // new run and break the sequence.
  for (size_t i = 0; i < distinct.size(); ++i) ASSERT_EQ(distinct[i], static_cast<int>(i));
  EXPECT_EQ(distinct.empty() ? -1 : distinct.back(), e.lastBlock);
  // Counts every write, not just command blocks. The row that answers 0 to the start report
  // expects none, so neither OpenPort nor Download may write before that report.
  EXPECT_EQ(!HostWrites(line, 1).empty(), e.anythingSent);
}

const int32_t S = ReportStart, P = ReportProgress, D = ReportDone, F = ReportFailed;

// A block that fails is still reported as progress before the failure report: stopping at block
// 1000 gives 1001 * 100 / 2048 = 48. An answer of 0 turns the result into Cancelled even if the
// block had already failed or the failure itself is being reported. After an answer of 0 to start
// or done no failure report follows. Failures of the check value or end command come after the
// last block, hence 100 and 2047.
INSTANTIATE_TEST_SUITE_P(
    Table, DownloadEnding,
    ::testing::Values(
        Ending{"start answered 0", UpdateModeCamera(), ReportStart, -1, LinkResult::Cancelled, -1004,
               {S}, 0, -1, false},
        Ending{"begin unanswered", With([](CameraOptions& o) { o.faults.silent = true; }), -1, -1,
               LinkResult::NoResponse, -1006, {S, F}, 0, -1, true},
        Ending{"begin refused", With([](CameraOptions& o) { o.faults.refuse = {0x1E}; }), -1, -1,
               LinkResult::Rejected, -1006, {S, F}, 0, -1, true},
        Ending{"camera stops at block 1000",
               With([](CameraOptions& o) { o.faults.stopAtBlock = 1000; }), -1, -1,
               LinkResult::NoResponse, -1006, {S, P, F}, 48, 1000, true},
        Ending{"block 0 fails in the camera",
               With([](CameraOptions& o) { o.faults.failCompletion = {{0x1D, 0x05}}; }), -1, -1,
               LinkResult::CameraError, -1006, {S, P, F}, 0, 0, true},
        Ending{"block packet refused five times",
               With([](CameraOptions& o) { o.faults.resend = 5; }), -1, -1, LinkResult::Rejected,
               -1006, {S, P, F}, 0, 0, true},
        Ending{"progress answered 0 at block 500", UpdateModeCamera(), ReportProgress, 500,
               LinkResult::Cancelled, -1004, {S, P, F}, 24, 500, true},
        Ending{"progress answered 0 for a failed block",
               With([](CameraOptions& o) { o.faults.stopAtBlock = 1000; }), ReportProgress, 1000,
               LinkResult::Cancelled, -1004, {S, P, F}, 48, 1000, true},
        Ending{"failure report answered 0",
               With([](CameraOptions& o) { o.faults.stopAtBlock = 3; }), ReportFailed, -1,
               LinkResult::Cancelled, -1004, {S, P, F}, 0, 3, true},
        Ending{"check value fails",
               With([](CameraOptions& o) { o.faults.failCompletion = {{0x21, 0x01}}; }), -1, -1,
               LinkResult::CameraError, -1006, {S, P, F}, 100, 2047, true},
        Ending{"end command refused", With([](CameraOptions& o) { o.faults.refuse = {0xAE}; }),
               -1, -1, LinkResult::Rejected, -1006, {S, P, F}, 100, 2047, true},
        Ending{"done answered 0", UpdateModeCamera(), ReportDone, -1, LinkResult::Cancelled, -1004,
               {S, P, D}, 0, 2047, true},
        Ending{"all steps succeed", UpdateModeCamera(), -1, -1, LinkResult::Ok, 0, {S, P, D}, 0,
               2047, true}),
    [](const ::testing::TestParamInfo<Ending>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// The done report comes after the end command has completed, so answering 0 changes the result but
// can't undo the update.
TEST_F(FirmwareDownload, DoneAnswered0StillInstalledTheImage) {
  CameraPeer& cam = Camera();
  recorder.stopKind = ReportDone;
  EXPECT_EQ(link.Download(image.data(), recorder.Callback()), LinkResult::Cancelled);
  EXPECT_TRUE(cam.model.Record().endCompleted);
  EXPECT_TRUE(cam.model.Record().checkMatched);
}

TEST_F(FirmwareDownload, FailureSendsNothingMore) {
  CameraOptions o = UpdateModeCamera();
  o.faults.failCompletion = {{0x1D, 0x05}};
  CameraPeer& cam = Camera(o);
  EXPECT_EQ(link.Download(image.data(), nullptr), LinkResult::CameraError);
  // The first block fails, and neither a further block, the check value nor the end command
  // follows it.
  EXPECT_EQ(Exchanges(line, 1), (std::vector<uint8_t>{0x1E, 0x1D}));
  EXPECT_FALSE(cam.model.Record().checkValueReceived);
}

// Disconnect sends the end command. A silent camera makes the link send it three times before it
// gives up, and the port is closed all the same.
TEST_F(FirmwareDownload, DisconnectClosesThePortWhetherOrNotTheCameraAnswers) {
  for (const bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent camera" : "answering camera");
    VirtualClock caseClock;
    FakeLine caseLine{caseClock};
    CameraOptions o = UpdateModeCamera();
    o.faults.silent = silent;
    CameraPeer cam{caseLine, 1, o};
    CameraLink caseLink{caseLine};
    ASSERT_EQ(caseLink.OpenPort(1), LinkResult::Ok);
    EXPECT_EQ(caseLink.Disconnect(), silent ? LinkResult::NoResponse : LinkResult::Ok);
    EXPECT_EQ(caseLink.GetUserResult(), silent ? -1006 : 0);
    EXPECT_FALSE(caseLink.PortOpen());
    EXPECT_FALSE(caseLine.IsOpen(1));
    const std::vector<uint8_t> expected =
        silent ? std::vector<uint8_t>{0xAE, 0xAE, 0xAE} : std::vector<uint8_t>{0xAE};
    EXPECT_EQ(Exchanges(caseLine, 1), expected);
    EXPECT_EQ(cam.model.Record().endCompleted, !silent);
  }
}

TEST_F(FirmwareDownload, DownloadOnAClosedPortFailsAndReportsIt) {
  // Camera() isn't called here, as it would open the port, so the recorder gets its link by hand.
  recorder.link = &link;
  EXPECT_EQ(link.Download(image.data(), recorder.Callback()), LinkResult::PortError);
  // The start report is made before the closed port is noticed, so the caller still sees a start
  // and a failure.
  EXPECT_EQ(recorder.Kinds(), (std::vector<int32_t>{S, F}));
}

}  // namespace
