// SPDX-License-Identifier: GPL-2.0-or-later
// The replay's reading of a trace and its playing of the recorded camera,
// on made-up times: answers leave exactly at the recorded delays, and every
// way a host can drift is caught at its line.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim/replay_player.h"
#include "sim/replay_script.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An AUTO search: COM1 is missing, COM2 opens but nothing answers, the
// camera is on COM3. Lines of kinds the replay does not play are skipped.
const char kAutoTrace[] =
    "1000 OPEN COM1 failed errno 2\n"               // 1
    "1001 OPEN COM2\n"                              // 2
    "1001 SPEED 9600\n"                             // 3
    "1101 TX 4a 54\n"                               // 4
    "4101 CLOSE COM2\n"                             // 5
    "4102 OPEN COM3\n"                              // 6
    "4102 SPEED 9600\n"                             // 7
    "4202 TX 7f 00\n"                               // 8
    "4205 RX d1\n"                                  // 9
    "4215 RX 01 02\n"                               // 10
    "4215 LINE-ERRORS frame 0 overrun 0 parity 0\n" // 11: a kind added later
    "4216 PURGE in\n"                               // 12
    "4300 SPEED 38400\n"                            // 13
    "4400 TX 1e\n"                                  // 14
    "4402 RX 00\n"                                  // 15
    "4500 CLOSE COM3\n";                            // 16

// Loads a trace that is expected to be good. An empty port leaves the choice to the loader, which
// takes the port that answered. The check is an EXPECT because a fatal ASSERT cannot be used in a
// function that returns a value; after a failure the test goes on with whatever the script then
// holds.
ReplayScript Load(const std::string& text, const std::string& port = "") {
  ReplayScript script;
  std::string error;
  EXPECT_TRUE(LoadReplayScript(text, port, script, error)) << error;
  return script;
}

TEST(ReplayScript, PlaysThePortThatAnsweredAndSkipsUnknownKinds) {
  const ReplayScript script = Load(kAutoTrace);
  EXPECT_EQ(script.port, "COM3");
  // The count covers the whole trace, with the other ports' lines and the two skipped ones, 11 and
  // 12.
  EXPECT_EQ(script.lines, 16);
  EXPECT_EQ(script.skippedLines, 2);
  std::vector<int> lines;
  for (const ReplayStep& step : script.steps) lines.push_back(step.line);
  EXPECT_EQ(lines, (std::vector<int>{6, 7, 8, 9, 10, 13, 14, 15, 16}));
  EXPECT_EQ(script.steps[4].bytes, (Bytes{0x01, 0x02}));
  EXPECT_EQ(script.steps[5].baud, 38400u);
}

TEST(ReplayScript, PortCanBeNamed) {
  const ReplayScript script = Load(kAutoTrace, "COM2");
  ASSERT_EQ(script.steps.size(), 4u);
  EXPECT_EQ(script.steps[2].bytes, (Bytes{0x4a, 0x54}));
  std::string error;
  ReplayScript none;
  EXPECT_FALSE(LoadReplayScript(kAutoTrace, "COM1", none, error));
  // A failed OPEN does not count as opening the port. That COM1 is never opened is certain only at
  // the end of the trace, hence the last line's number, 16.
  EXPECT_EQ(error, "line 16: the port COM1 is never opened in this trace");
}

struct BadCase {
  const char* name;
  std::string text;
  std::string error;
};

// googletest calls this hook to print a parameter; it keeps the multi-line trace text out of the
// test output.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class ReplayScriptBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(ReplayScriptBad, NamesTheLine) {
  ReplayScript script;
  std::string error;
  // The whole message is compared, not just the failure, so the wording and the line number are
  // both part of what the loader must keep.
  EXPECT_FALSE(LoadReplayScript(GetParam().text, "", script, error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayScriptBad,
    ::testing::Values(
        BadCase{"Empty", "", "line 0: no port answered in this trace: there is no camera to play"},
        BadCase{"CutMidLine", "1 OPEN COM1\n2 TX 7f\n3 RX d", "line 3: the trace is cut short: its last line has no end"},
        BadCase{"CutMidSession", "1 OPEN COM1\n2 TX 7f\n3 RX d1\n",
                "line 3: the trace is cut short: COM1 (opened at line 1) is never closed"},
        BadCase{"TimeNotANumber", "1 OPEN COM1\nl2 TX 7f\n", "line 2: expected a time stamp in milliseconds and a kind, got 'l2 TX 7f'"},
        BadCase{"TimeTooBig", "99999999999 OPEN COM1\n",
                "line 1: expected a time stamp in milliseconds and a kind, got '99999999999 OPEN COM1'"},
        BadCase{"OnlyATime", "1 OPEN COM1\n2\n", "line 2: expected a time stamp in milliseconds and a kind, got '2'"},
        BadCase{"OddHex", "1 OPEN COM1\n2 RX d1 0\n", "line 2: RX: expected a byte as two hex digits, got '0'"},
        BadCase{"NotHex", "1 OPEN COM1\n2 TX 7g\n", "line 2: TX: expected a byte as two hex digits, got '7g'"},
        BadCase{"NoBytes", "1 OPEN COM1\n2 TX\n", "line 2: TX: expected the bytes after the kind"},
        BadCase{"BytesWithoutPort", "1 TX 7f\n", "line 1: TX while no port is open"},
        BadCase{"BadSpeed", "1 OPEN COM1\n2 SPEED fast\n", "line 2: SPEED: expected the speed in bit/s, got 'fast'"},
        BadCase{"OpenWithoutPort", "1 OPEN\n", "line 1: expected the port after OPEN"}),
    [](const auto& info) { return std::string(info.param.name); });

constexpr uint64_t kStart = 5'000'000;  // the replay's clock, in microseconds

// Plays the COM3 session from start to end. Delays come from the differences between the trace's
// time stamps and are counted from the moment the host's recorded write is complete, on the clock
// the caller passes in.
TEST(ReplayPlayer, AnswersAtTheRecordedDelays) {
  ReplayPlayer player(Load(kAutoTrace));
  const Bytes first{0x7f, 0x00};
  // The host's bytes may come in pieces; the answer waits for the last.
  EXPECT_TRUE(player.OnHostBytes({first.data(), 1}, kStart, 9600).empty());
  const auto answers = player.OnHostBytes({first.data() + 1, 1}, kStart + 700, 9600);
  ASSERT_EQ(answers.size(), 2u);
  // The TX is stamped 4202 and the RX 4205, so the answer is due 3000 us after the second byte, at
  // 5,003,700. Counting from the first byte would make it 700 us too early.
  EXPECT_EQ(answers[0].dueUs, kStart + 700 + 3000);  // 3 ms after the TX line
  EXPECT_EQ(answers[0].bytes, Bytes{0xd1});
  // 4215 less 4202 is 13 ms: delays add up from the host's write, not from the call that asks for
  // them.
  EXPECT_EQ(answers[1].dueUs, kStart + 700 + 13000);  // 10 ms after the one before
  EXPECT_EQ(player.GetState(), ReplayPlayer::State::Playing);

  const Bytes begin{0x1e};
  const auto last = player.OnHostBytes(begin, kStart + 200'000, 38400);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].dueUs, kStart + 200'000 + 2000);
  EXPECT_EQ(player.GetState(), ReplayPlayer::State::PlayedToEnd);
  EXPECT_FALSE(player.Over()) << "until the host has gone";
  player.OnHangUp(kStart + 300'000);
  EXPECT_TRUE(player.Over());
  EXPECT_EQ(player.Difference(), "");
}

// The writes are played in order, then the line is closed if hangUp is set; difference is the full
// message expected.
struct DriftCase {
  const char* name;
  std::vector<std::pair<Bytes, uint32_t>> host;  // writes and their line speed
  bool hangUp;
  std::string difference;
};

void PrintTo(const DriftCase& c, std::ostream* os) { *os << c.name; }

class ReplayDrift : public ::testing::TestWithParam<DriftCase> {};

TEST_P(ReplayDrift, FirstDifferenceAndThenSilence) {
  ReplayPlayer player(Load(kAutoTrace));
  uint64_t at = kStart;
  size_t answersAfter = 0;
  for (const auto& [bytes, baud] : GetParam().host) {
    // Read before the call, so answers to the write that brings the difference are not counted,
    // only those to later writes. WrongThenRight is the case that has such a later write.
    const bool before = player.GetState() == ReplayPlayer::State::Differed;
    // The clock moves on inside the argument: the first write arrives at 5,100,000 us and each
    // later one 100 ms after the one before.
    const auto answers = player.OnHostBytes(bytes, at += 100'000, baud);
    if (before) answersAfter += answers.size();
  }
  if (GetParam().hangUp) player.OnHangUp(at + 1);
  EXPECT_EQ(player.GetState(), ReplayPlayer::State::Differed);
  EXPECT_EQ(player.Difference(), GetParam().difference);
  EXPECT_EQ(answersAfter, 0u) << "nothing is answered after a difference";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayDrift,
    ::testing::Values(
        DriftCase{"WrongByte", {{{0x7f, 0x01}, 9600}}, false,
                  "line 8: byte 2 of the host's 2: expected 00, got 01 (recorded TX 7f 00)"},
        DriftCase{"WrongSpeed", {{{0x7f, 0x00}, 9600}, {{0x1e}, 9600}}, false,
                  "line 14: the host sent at 9600 bit/s, the recording at 38400 bit/s"},
        DriftCase{"MoreThanRecorded", {{{0x7f, 0x00}, 9600}, {{0x1e, 0xae}, 38400}}, false,
                  "line 16: the host sent ae after the end of the recording"},
        DriftCase{"GoneEarly", {{{0x7f, 0x00}, 9600}}, true, "line 14: the host closed the line; the recording goes on with TX 1e"},
        DriftCase{"WrongThenRight", {{{0x7e}, 9600}, {{0x7f, 0x00}, 9600}}, false,
                  "line 8: byte 1 of the host's 2: expected 7f, got 7e (recorded TX 7f 00)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A long write is shown around the byte that differs, not whole.
TEST(ReplayPlayer, DifferenceInALongWriteShowsItsNeighbourhood) {
  std::string trace = "1 OPEN COM1\n2 TX";
  Bytes packet;
  for (int i = 0; i < 20; ++i) {
    packet.push_back(static_cast<uint8_t>(i));
    // Room for a space, two hex digits and the terminating null; i stays below 20, so two digits
    // are enough.
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02x", i);
    trace += hex;
  }
  trace += "\n3 RX d2\n4 CLOSE COM1\n";
  ReplayPlayer player(Load(trace));
  // Index 9 is byte 10 in the message. The trace was built before this change and still holds 09
  // there.
  packet[9] = 0xff;
  EXPECT_TRUE(player.OnHostBytes(packet, kStart, 0).empty());
  // The window is twelve bytes, four before the differing one and seven after it: bytes 6 to 17,
  // with the values 05 to 10 in hex.
  EXPECT_EQ(player.Difference(),
            "line 2: byte 10 of the host's 20: expected 09, got ff (recorded TX bytes 6-17: 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10)");
}

// Two sessions on the same port (an info, then an update): the host closing
// the line between them is what the recording shows.
TEST(ReplayPlayer, SessionsOneAfterTheOther) {
  ReplayPlayer player(Load("1 OPEN COM1\n2 TX 01\n3 RX 02\n4 CLOSE COM1\n10 OPEN COM1\n11 TX 03\n15 RX 04\n20 CLOSE COM1\n"));
  EXPECT_EQ(player.OnHostBytes(Bytes{0x01}, kStart, 0).size(), 1u);
  player.OnHangUp(kStart + 10);
  EXPECT_FALSE(player.Over());
  EXPECT_EQ(player.GetState(), ReplayPlayer::State::Playing);
  const auto answers = player.OnHostBytes(Bytes{0x03}, kStart + 50'000, 0);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].dueUs, kStart + 50'000 + 4000);
  player.OnHangUp(kStart + 60'000);
  EXPECT_TRUE(player.Over());
  EXPECT_EQ(player.GetState(), ReplayPlayer::State::PlayedToEnd);
}

// The summary is JSON whatever the trace was called: a file name need not be
// UTF-8, and may hold quotes and line breaks.
TEST(ReplayPlayer, SummaryIsJsonWhateverTheTraceIsCalled) {
  ReplayPlayer player(Load(kAutoTrace));
  // The lone byte e9 is not valid UTF-8. The space after it also ends the hex escape, which would
  // otherwise take in any hex digits that followed.
  const std::string name = "/tmp/caf\xe9 \"1\"\n.trace";
  // With exceptions turned off, bad JSON gives a discarded value instead of a throw; is_object()
  // is then false and the raw text is printed.
  const nlohmann::json summary = nlohmann::json::parse(player.SummaryJson(name), nullptr, false);
  ASSERT_TRUE(summary.is_object()) << player.SummaryJson(name);
  EXPECT_EQ(summary.value("replay", ""), "/tmp/caf\xef\xbf\xbd \"1\"\n.trace") << "what is not UTF-8 stands as U+FFFD";
  EXPECT_EQ(summary.value("port", ""), "COM3");
  // The host sent nothing, so the recording was neither played to its end nor departed from.
  EXPECT_EQ(summary.value("result", ""), "incomplete");
  EXPECT_EQ(summary.value("lines", 0), 16);
}

}  // namespace
