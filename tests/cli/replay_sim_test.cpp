// SPDX-License-Identifier: GPL-2.0-or-later
// jt605sim --replay against the real programs: a session recorded with
// `jt605fw-cli --trace` against a camera with a fault is played back, and the
// updater must reach the same outcome with the same bytes on the wire; a
// host that drifts from the recording is caught at the right line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "tests/cli/cli_process.h"
#include "tests/simproc/sim_process.h"
#include "tests/support/state_home.h"
#include "tests/workflow/temp_files.h"
#include "workflow/json_line.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kStateHome =
    ::testing::AddGlobalTestEnvironment(new StateHomeEnvironment);

constexpr int kReplayEndMs = 60000;

// What went over the line, without time stamps: each write of the host as
// it was made, and the camera's bytes as one stream (how they were split
// into reads depends on the moment).
struct Wire {
  std::vector<std::string> hostWrites;
  std::string cameraBytes;
  std::vector<std::string> speeds;
};

Wire WireOf(const std::string& trace) {
  Wire wire;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t space = line.find(' ');
    const std::string event = line.substr(space + 1);
    if (event.rfind("TX ", 0) == 0) wire.hostWrites.push_back(event.substr(3));
    if (event.rfind("RX ", 0) == 0) wire.cameraBytes += event.substr(2);
    if (event.rfind("SPEED ", 0) == 0) wire.speeds.push_back(event.substr(6));
  }
  return wire;
}

Json LastJsonLine(const std::string& out) {
  std::istringstream lines(out);
  std::string line, last;
  while (std::getline(lines, line)) last = line;
  Json object;
  std::string why;
  EXPECT_TRUE(ParseJsonLine(last, object, why)) << why << ": " << last;
  return object;
}

Json SummaryOf(const SimProcess& sim) {
  Json object;
  std::string why;
  EXPECT_TRUE(ParseJsonLine(sim.Summary().text, object, why)) << why << ": " << sim.Summary().text;
  return object;
}

struct ReplayCase {
  const char* name;
  std::vector<std::string> camera;  // the recorded camera's options
  std::vector<std::string> command;  // jt605fw-cli's command and options; "@fw" is the file
  int status;
  std::string outcome;
  std::vector<std::string> replayOptions = {};
};

void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

class Replay : public ::testing::TestWithParam<ReplayCase> {
 protected:
  // One run of jt605fw-cli against `sim`, with --json and a trace.
  Result Run(const SimProcess& sim, const std::vector<std::string>& command, const std::string& firmware,
             const std::string& trace) {
    std::vector<std::string> args;
    for (const std::string& a : command) args.push_back(a == "@fw" ? firmware : a);
    args.insert(args.begin() + 1, {"--json", "--port", sim.DevicePath(), "--trace", trace});
    return RunCli(dir, args);
  }

  TempDir dir;
};

TEST_P(Replay, SameOutcomeAndSameWire) {
  const ReplayCase& c = GetParam();
  const std::string firmware = dir.Write("update.fw", FirmwareBytes("0102"));
  const std::string recorded = dir.Path("recorded.trace");
  const std::string replayed = dir.Path("replayed.trace");

  SimProcess camera;
  ASSERT_TRUE(camera.Start(c.camera)) << camera.Error();
  const Result first = Run(camera, c.command, firmware, recorded);
  ASSERT_TRUE(camera.Stop());
  ASSERT_EQ(first.status, c.status) << first.err;
  EXPECT_EQ(LastJsonLine(first.out).value("outcome", ""), c.outcome) << first.out;

  std::vector<std::string> replay = {"--replay", recorded};
  replay.insert(replay.end(), c.replayOptions.begin(), c.replayOptions.end());
  SimProcess player;
  ASSERT_TRUE(player.Start(replay)) << player.Error();
  const Result second = Run(player, c.command, firmware, replayed);
  ASSERT_TRUE(player.WaitExit(kReplayEndMs)) << player.Error();
  EXPECT_EQ(player.ExitCode(), 0) << player.Summary().text;
  const Json summary = SummaryOf(player);
  EXPECT_EQ(summary.value("result", ""), "matched") << summary.value("difference", "");
  EXPECT_EQ(JsonNumberMember(summary, "matched_bytes"), JsonNumberMember(summary, "host_bytes"));

  EXPECT_EQ(second.status, first.status) << second.err;
  const Json before = LastJsonLine(first.out), after = LastJsonLine(second.out);
  EXPECT_EQ(after.value("outcome", ""), before.value("outcome", ""));
  EXPECT_EQ(after.value("message", ""), before.value("message", ""));
  EXPECT_EQ(JsonNumberMember(after, "blocks_acknowledged"), JsonNumberMember(before, "blocks_acknowledged"));
  const Wire a = WireOf(ReadAll(recorded)), b = WireOf(ReadAll(replayed));
  ASSERT_FALSE(a.hostWrites.empty());
  EXPECT_EQ(b.hostWrites, a.hostWrites);
  EXPECT_EQ(b.cameraBytes, a.cameraBytes);
  EXPECT_EQ(b.speeds, a.speeds);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Replay,
    ::testing::Values(
        ReplayCase{"StopsAtBlock", {"--stop-at-block", "2"}, {"update", "@fw"}, 4, "failed"},
        ReplayCase{"BusyAnswers", {"--busy", "2", "--fail-completion", "0x1d"}, {"update", "@fw"}, 4, "failed"},
        ReplayCase{"RefusedDownload", {"--refuse", "0x1e"}, {"update", "@fw"}, 4, "failed"},
        ReplayCase{"NotReadyAndResend", {"--not-ready", "2", "--resend", "1", "--fail-completion", "0x1d"},
                   {"update", "@fw"}, 4, "failed"},
        ReplayCase{"BadStatusChecksum", {"--bad-status-checksum", "1"}, {"info"}, 0, "ok"},
        ReplayCase{"SameVersionDeclined", {"--version", "1.02"}, {"update", "@fw"}, 3, "same-version"},
        // No answer at all: the port has to be named.
        ReplayCase{"SilentCamera", {"--silent"}, {"update", "@fw"}, 1, "not-found", {"--replay-port", "COM1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole image, then a check value the camera refuses: the one replay
// of a download that reaches its end.
TEST_F(Replay, SlowRefusedCheckValue) {
  const std::string firmware = dir.Write("update.fw", FirmwareBytes("0102"));
  SimProcess camera;
  ASSERT_TRUE(camera.Start({"--fail-completion", "0x21:0x03"})) << camera.Error();
  const Result first = Run(camera, {"update", "@fw"}, firmware, dir.Path("recorded.trace"));
  ASSERT_TRUE(camera.Stop());
  ASSERT_EQ(first.status, 4) << first.err;
  SimProcess player;
  ASSERT_TRUE(player.Start({"--replay", dir.Path("recorded.trace")})) << player.Error();
  const Result second = Run(player, {"update", "@fw"}, firmware, dir.Path("replayed.trace"));
  ASSERT_TRUE(player.WaitExit(kReplayEndMs)) << player.Error();
  EXPECT_EQ(player.ExitCode(), 0) << player.Summary().text;
  EXPECT_EQ(second.status, 4);
  EXPECT_EQ(JsonNumberMember(LastJsonLine(second.out), "blocks_acknowledged"), 2048);
  EXPECT_EQ(WireOf(ReadAll(dir.Path("replayed.trace"))).hostWrites,
            WireOf(ReadAll(dir.Path("recorded.trace"))).hostWrites);
}

// Another image than the recorded one: the first data packet differs, and
// the replay names that packet's line of the recording.
TEST_F(Replay, ADriftingHostIsCaughtAtItsLine) {
  const std::string recordedFile = dir.Write("recorded.fw", FirmwareBytes("0102"));
  std::vector<uint8_t> other = FirmwareBytes("0102");
  other[firmware_file::kHeaderSize + 5] ^= 0xFF;  // the sixth byte of block 0
  const std::string otherFile = dir.Write("other.fw", other);
  const std::string recorded = dir.Path("recorded.trace");

  SimProcess camera;
  ASSERT_TRUE(camera.Start({"--stop-at-block", "2"})) << camera.Error();
  ASSERT_EQ(Run(camera, {"update", "@fw"}, recordedFile, recorded).status, 4);
  ASSERT_TRUE(camera.Stop());

  // The line of the recording that holds block 0's packet.
  std::istringstream lines(ReadAll(recorded));
  std::string line;
  int number = 0, packetLine = 0;
  while (std::getline(lines, line) && packetLine == 0) {
    ++number;
    if (line.find(" TX ") != std::string::npos && line.size() > 700) packetLine = number;
  }
  ASSERT_GT(packetLine, 0);

  SimProcess player;
  ASSERT_TRUE(player.Start({"--replay", recorded})) << player.Error();
  const Result drifted = Run(player, {"update", "@fw"}, otherFile, dir.Path("replayed.trace"));
  ASSERT_TRUE(player.WaitExit(kReplayEndMs)) << player.Error();
  EXPECT_EQ(player.ExitCode(), 3);
  const Json summary = SummaryOf(player);
  EXPECT_EQ(summary.value("result", ""), "differed");
  EXPECT_EQ(JsonNumberMember(summary, "difference_line"), packetLine);
  const uint8_t was = FirmwareBytes("0102")[firmware_file::kHeaderSize + 5];
  char expected[64];
  std::snprintf(expected, sizeof expected, "byte 6 of the host's 257: expected %02x, got %02x", was, was ^ 0xFF);
  EXPECT_NE(summary.value("difference", "").find(expected), std::string::npos) << summary.value("difference", "");
  EXPECT_EQ(drifted.status, 4) << "the recording has nothing to answer a host that drifted";
}

struct BadTraceCase {
  const char* name;
  std::string text;
  std::string message;
};

void PrintTo(const BadTraceCase& c, std::ostream* os) { *os << c.name; }

class ReplayBadTrace : public ::testing::TestWithParam<BadTraceCase> {};

// The program itself: a trace it cannot play is refused before any pty is
// made, with the line and exit status 65.
TEST_P(ReplayBadTrace, RefusedWithItsLine) {
  TempDir dir;
  const std::string trace = dir.Write("bad.trace", std::vector<uint8_t>(GetParam().text.begin(), GetParam().text.end()));
  const Result result = RunCli(dir, {"--replay", trace}, SimProcess::BinaryPath());
  EXPECT_EQ(result.status, 65) << result.err;
  EXPECT_EQ(result.out, "") << "no device path for a trace that cannot be played";
  EXPECT_EQ(result.err, "jt605sim: " + trace + ": " + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayBadTrace,
    ::testing::Values(
        BadTraceCase{"CutInALine", "10 OPEN COM1\n11 SPEED 9600\n12 TX 4a 54 3", "line 3: the trace is cut short: its last line has no end"},
        BadTraceCase{"NeverClosed", "10 OPEN COM1\n11 SPEED 9600\n12 TX 4a\n13 RX d1\n",
                     "line 4: the trace is cut short: COM1 (opened at line 1) is never closed"},
        BadTraceCase{"NoTimeStamp", "10 OPEN COM1\nTX 4a\n", "line 2: expected a time stamp in milliseconds and a kind, got 'TX 4a'"},
        BadTraceCase{"BadHex", "10 OPEN COM1\n11 TX 4a 5\n12 CLOSE COM1\n", "line 2: TX: expected a byte as two hex digits, got '5'"},
        BadTraceCase{"NoPortAnswered", "10 OPEN COM1\n11 TX 4a\n12 CLOSE COM1\n",
                     "line 3: no port answered in this trace: there is no camera to play"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayTrace, MissingFile) {
  TempDir dir;
  const Result result = RunCli(dir, {"--replay", dir.Path("none.trace")}, SimProcess::BinaryPath());
  EXPECT_EQ(result.status, 65);
  EXPECT_NE(result.err.find("cannot read the trace"), std::string::npos) << result.err;
}

}  // namespace
