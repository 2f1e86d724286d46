// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/multi_summary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/multi_display.h"
#include "cli/text_layout.h"
#include "res/catalogue.h"

namespace {

// Checks what a run over several ports reports: its exit status, the closing table and JSON,
// one-line events and the redrawn live lines. The runs are built by hand, so no child process or
// port is involved: one helper gives a run an outcome, the other only the way its child ended.
// Where a test needs progress, it feeds events with a time in milliseconds to Take and then
// formats the state that leaves behind. The display language is shared by the whole process, so
// tests that change it set it again afterwards.
PortRun Ran(const std::string& port, const std::string& outcome, int status) {
  PortRun run;
  run.port = port;
  run.outcome = outcome;
  run.exitStatus = status;
  return run;
}

// A run whose child ended without reporting an outcome, which stays unset. With `exited` true,
// `status` is the child's exit code; with false, it is the number of the signal that killed it.
PortRun Died(const std::string& port, bool exited, int status) {
  PortRun run;
  run.port = port;
  run.end = ChildEnd{exited, status};
  return run;
}

struct StatusCase {
  const char* name;
  std::vector<PortRun> runs;
  // True when the run was for every port: one without a camera, or a skipped one, then does not
  // fail the run as long as another port succeeded.
  bool everyPort;
  int status;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure, not
// the bytes of the struct.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class MultiStatus : public ::testing::TestWithParam<StatusCase> {};

// Neither the highest nor the lowest status wins: 0, 4, 3 gives 4, while 3, 4 gives 3. Sorting the
// runs before the call would change the result.
TEST_P(MultiStatus, IsTheFirstFailingPortsInTheOrderGiven) {
  EXPECT_EQ(MultiExitStatus(GetParam().runs, GetParam().everyPort), GetParam().status);
}

// The same two runs, not-found 1 and installed 0, give 1 for named ports and 0 for every port. If
// no port succeeded, or the list is empty, every port gives 1 too. A killed child counts as 128
// plus its signal, so 9 becomes 137; one that exited with 0 but told no outcome still gives 1. The
// names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, MultiStatus,
    ::testing::Values(
        StatusCase{"AllInstalled", {Ran("COM1", "installed", 0), Ran("COM2", "installed", 0)}, false, 0},
        StatusCase{"FailedBeforeSameVersion",
                   {Ran("COM1", "installed", 0), Ran("COM2", "failed", 4), Ran("COM3", "same-version", 3)}, false, 4},
        StatusCase{"SameVersionBeforeFailed", {Ran("COM3", "same-version", 3), Ran("COM2", "failed", 4)}, false, 3},
        StatusCase{"NamedPortWithoutCameraFails", {Ran("COM1", "not-found", 1), Ran("COM2", "installed", 0)}, false,
                   1},
        StatusCase{"EveryPortPassesOverNoCamera", {Ran("COM1", "not-found", 1), Ran("COM2", "installed", 0)}, true,
                   0},
        StatusCase{"EveryPortWithoutAnyCamera", {Ran("COM1", "not-found", 1), Ran("COM4", "not-found", 1)}, true, 1},
        StatusCase{"EveryPortAllSkipped", {Ran("COM1", "skipped", 1)}, true, 1},
        StatusCase{"EveryPortNoneThere", {}, true, 1},
        StatusCase{"SkippedDoesNotFail", {Ran("COM1", "skipped", 1), Ran("COM2", "installed", 0)}, true, 0},
        StatusCase{"KilledChildAsAShellTellsIt", {Ran("COM1", "installed", 0), Died("COM2", false, 9)}, false, 137},
        StatusCase{"ChildThatExitedWithoutOutcome", {Died("COM1", true, 0), Ran("COM2", "installed", 0)}, false, 1},
        StatusCase{"InterruptedOutsideTheTransfer", {Ran("COM1", "interrupted", 130), Ran("COM2", "failed", 4)},
                   false, 130}),
    [](const auto& info) { return std::string(info.param.name); });

// The arrow between the versions is three bytes in UTF-8 but one character, so padding counted in
// bytes would shift the outcome and time columns of the first row.
TEST(MultiSummary, TableColumnsLineUpByCharacters) {
  PortRun installed = Ran("COM1", "installed", 0);
  installed.device = "A50285BI";
  installed.cameraId = "NORVO JT605 ZOOM DEMO CAMERA";
  installed.versionBefore = "1.05";
  installed.fileVersion = "1.06";
  installed.durationMs = 216000;
  PortRun skipped = Ran("COM4", "skipped", 1);
  skipped.message = "locked by minicom (pid 12)";
  PortRun died = Died("COM3", false, 9);
  // This run has no duration of its own, so its time comes from the two clock values: 13000 - 1000
  // ms is shown as 0:12.
  died.startMs = 1000;
  died.endMs = 13000;
  const std::vector<PortRun> runs{installed, Ran("COM2", "not-found", 1), died, skipped};
  // The outcome column is as wide as its longest text and two spaces.
  const auto outcome = [](const std::string& text) {
    // The text must not be longer than the measured one, as the subtraction is unsigned and would
    // wrap. "no camera" has 9 of the 57 characters and gets 48 spaces; the longest text, passed
    // with its two spaces, gets none.
    return text + std::string(std::string("ended without an outcome (killed by signal 9 (SIGKILL))  ").size() -
                                  text.size(),
                              ' ');
  };
  EXPECT_EQ(SummaryTable(runs),
            "port  device    camera                        version      " + outcome("outcome") + "time\n" +
                "COM1  A50285BI  NORVO JT605 ZOOM DEMO CAMERA  1.05 → 1.06  " + outcome("installed") + "3:36\n" +
                "COM2  -         -                             -            " + outcome("no camera") + "-\n" +
                "COM3  -         -                             -            " +
                outcome("ended without an outcome (killed by signal 9 (SIGKILL))  ") + "0:12\n" +
                "COM4  -         -                             -            " +
                outcome("skipped: locked by minicom (pid 12)") + "-\n");
}

// Outcome and end exclude each other in a row: whichever does not apply is null, so a reader of
// the JSON can tell a reported failure from a child that died.
TEST(MultiSummary, JsonRowsNameEachOutcome) {
  PortRun installed = Ran("COM1", "installed", 0);
  installed.versionBefore = "1.05";
  installed.fileVersion = "1.06";
  const Json summary = SummaryJson({installed, Died("COM2", false, 9)});
  // An ASSERT, as indexing a const JSON array past its end is undefined.
  ASSERT_EQ(summary["ports"].size(), 2u);
  // No version after the update was set on the run: for an installed port it is the file's
  // version.
  EXPECT_EQ(summary["ports"][0]["version_after"], "1.06");
  EXPECT_TRUE(summary["ports"][0]["ended"].is_null());
  EXPECT_TRUE(summary["ports"][1]["outcome"].is_null());
  EXPECT_EQ(summary["ports"][1]["ended"], "killed by signal 9 (SIGKILL)");
  EXPECT_EQ(summary["ports"][1]["exit_status"], 137);
}

// Without a terminal each event is one line of its port, whatever its text holds.
TEST(MultiDisplay, EveryEventIsOneLineOfItsPort) {
  // Each line-break character becomes one space of its own, so "\r\n" leaves two spaces in the
  // refused file's line, and a space at the end of a message is dropped. An event of an unknown
  // kind still gets a line, with its bare name.
  const std::vector<std::pair<Json, std::string>> cases{
      {Json{{"event", "progress"}, {"percent", 37}, {"blocks_acknowledged", 757}}, "COM2: 37% (757 blocks)\n"},
      {Json{{"event", "outcome"},
            {"outcome", "failed"},
            {"message", "Camera update failed. Quit and follow the\nRETRY PROCEDURE in the ReadMe file. "}},
       "COM2: failed: Camera update failed. Quit and follow the RETRY PROCEDURE in the ReadMe file.\n"},
      {Json{{"event", "camera"}, {"status_read", false}}, "COM2: camera in its update mode (no status read)\n"},
      {Json{{"event", "file"}, {"ok", false}, {"problem", "size: expected 524416\r\nbytes"}},
       "COM2: file refused: size: expected 524416  bytes\n"},
      {Json{{"event", "something-new"}}, "COM2: something-new\n"},
  };
  for (const auto& [event, line] : cases) EXPECT_EQ(EventLine("COM2", event), line);
}

// The rate counts from the first progress event, not from time 0: 25% took 60 s, so the other 75%
// need 180 s, shown as 3:00. Counted from 0 it would be 3:03.
TEST(MultiDisplay, LiveLineTellsTheTimeLeftFromTheRateSoFar) {
  PortRun run;
  run.port = "COM2";
  run.cameraId = "CAM";
  run.versionBefore = "1.05";
  EXPECT_EQ(LiveLine(run, 0), "COM2  CAM 1.05  connecting");
  // Take changes the run, and the lines expected below are made from that state, so an event it
  // does not accept ends the test here.
  ASSERT_TRUE(run.Take(Json{{"event", "progress"}, {"percent", 0}, {"blocks_acknowledged", 0}}, 1000));
  ASSERT_TRUE(run.Take(Json{{"event", "progress"}, {"percent", 25}, {"blocks_acknowledged", 512}}, 61000));
  EXPECT_EQ(LiveLine(run, 61000), "COM2  CAM 1.05  25%  3:00 left");
  ASSERT_TRUE(run.Take(Json{{"event", "outcome"}, {"outcome", "failed"}, {"message", "Camera\nfailed."},
                            {"exit_status", 4}},
                       62000));
  // The outcome takes the place of percentage and time left, and its line break becomes a space: a
  // live line must stay one row, or the next redraw would go up too few.
  EXPECT_EQ(LiveLine(run, 62000), "COM2  CAM 1.05  failed: Camera failed.");
}

// Redrawn in place: up over the lines drawn before, each line cleared and
// cut so that it cannot wrap onto a second row.
TEST(MultiDisplay, LiveLinesAreRedrawnOverTheOnesBefore) {
  PortRun run;
  run.port = "COM1";
  // The port and two spaces take 6 columns, this name 71 and " 1" the last two, 79 in all, so the
  // version is cut after its first digit. Each accented letter is two bytes but one column: a cut
  // by bytes would come too early.
  run.cameraId = std::string(69, 'X') + "\xC3\xA9\xC3\xA9";
  run.versionBefore = "1.05";
  LiveLines live;
  // Nothing has been drawn yet, so the first drawing must not move the cursor up over text that is
  // not its own.
  const std::string first = live.Draw({run, run}, 0);
  const std::string cut = "\x1b[2KCOM1  " + std::string(69, 'X') + "\xC3\xA9\xC3\xA9 1\n";
  EXPECT_EQ(first, cut + cut);
  // The 2 is the number of lines the previous drawing left: the cursor goes to the start of the
  // line that many rows up, and everything from there down is erased before the new lines are
  // written.
  EXPECT_EQ(live.Draw({run, run}, 0), "\x1b[2F\x1b[J" + cut + cut);
  EXPECT_EQ(live.Clear(), "\x1b[2F\x1b[J");
  // Clearing forgets the lines, so a second call has nothing to go back over and must leave the
  // terminal alone.
  EXPECT_EQ(live.Clear(), "");
}

}  // namespace

// In Japanese the headings and outcome words are two columns a character:
// the columns still line up on the terminal, and no live line is wider than
// the 79 columns of a terminal that is not widened.
class InJapanese : public ::testing::Test {
 protected:
  void SetUp() override { res::UseLanguage("ja"); }
  // TearDown also runs when an ASSERT ends a test early, so the Japanese texts do not last into
  // tests that expect other words.
  void TearDown() override { res::UseLanguage(""); }
};

TEST_F(InJapanese, SummaryColumnsLineUpByDisplayWidth) {
  PortRun installed = Ran("COM1", "installed", 0);
  installed.cameraId = "NORVO JT605 ZOOM DEMO CAMERA";
  installed.versionBefore = "1.05";
  installed.fileVersion = "1.06";
  installed.durationMs = 216000;
  // Five columns wide, against a heading of three characters that take six: a width counted in
  // characters would let this name decide the column, and the heading would stick out.
  PortRun wrong = Ran("COM12", "wrong-file", 2);
  wrong.durationMs = 3000;
  const std::string table = SummaryTable({installed, wrong, Ran("COM3", "not-found", 1)});
  std::vector<std::string> lines;
  // Only text that ends in a line break is collected, so the four lines are the heading and one
  // row for each run.
  for (size_t start = 0, end; (end = table.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(table.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 4u) << table;
  // rfind from position 0 can match only there, which makes it a test of how the line begins.
  EXPECT_EQ(lines[0].rfind("\u30dd\u30fc\u30c8", 0), 0u) << lines[0];  // the heading "port"
  EXPECT_NE(lines[1].find("\u30a4\u30f3\u30b9\u30c8\u30fc\u30eb\u6e08\u307f"), std::string::npos) << lines[1];
  EXPECT_NE(lines[3].find("\u30ab\u30e1\u30e9\u306a\u3057"), std::string::npos) << lines[3];  // "no camera"
  // Each column starts at the same display column on every line: the time,
  // last, at the same place, and the outcome column where the heading's is.
  const auto columnOf = [](const std::string& line, const std::string& piece) {
    // The width of the text in front of the first match. A piece that is not found gives the width
    // of the whole line, so the checks above first make sure that the outcome words are there.
    return Columns(line.substr(0, line.find(piece)));
  };
  EXPECT_EQ(columnOf(lines[1], "3:36"), columnOf(lines[0], "\u6642\u9593")) << table;
  EXPECT_EQ(columnOf(lines[2], "0:03"), columnOf(lines[0], "\u6642\u9593")) << table;
  EXPECT_EQ(columnOf(lines[1], "\u30a4\u30f3"), columnOf(lines[0], "\u7d50\u679c")) << table;
  EXPECT_EQ(columnOf(lines[3], "\u30ab\u30e1\u30e9\u306a\u3057"), columnOf(lines[0], "\u7d50\u679c")) << table;
}

TEST_F(InJapanese, LiveLinesStayWithinTheColumnsOfATerminal) {
  PortRun running;
  // Its "connecting" begins at column 76: the third of its wide characters
  // would end past column 79.
  running.port = "/dev/serial/by-id/usb-FTDI_A50285BI-if0";
  running.cameraId = "NORVO JT605 ZOOM DEMO CAMERA";
  running.versionBefore = "1.05";
  // Copied before the outcome is taken, so the first run still shows that it is connecting.
  PortRun failed = running;
  failed.port = "COM12";  // its message begins at an even column
  ASSERT_TRUE(failed.Take(Json{{"event", "outcome"}, {"outcome", "failed"},
                               {"message", "Camera update failed. Quit and follow the\nRETRY PROCEDURE in the ReadMe file. "},
                               {"exit_status", 4}},
                          1000));
  // The whole word is there because LiveLine does not shorten; the cut to the terminal's width is
  // made in Draw.
  EXPECT_NE(LiveLine(running, 0).find("\u63a5\u7d9a\u4e2d"), std::string::npos);  // "connecting"
  LiveLines live;
  const std::string drawn = live.Draw({running, failed}, 2000);
  size_t rows = 0;
  for (size_t start = 0, end; (end = drawn.find('\n', start)) != std::string::npos; start = end + 1, ++rows) {
    const std::string line = drawn.substr(start, end - start);
    // Skips the escape sequences in front, which take no columns on the screen; the last of them,
    // clearing the line, is 4 bytes long.
    const std::string shown = line.substr(line.rfind("\x1b[2K") + 4);
    EXPECT_LE(Columns(shown), 79u) << shown;
    // Half a wide character cannot be shown: after 78 columns the next one would end at 80, so a
    // full line may stop at 78.
    EXPECT_GE(Columns(shown), 78u) << "cut at the edge, not short of it: " << shown;
  }
  // Without this count, a drawing with no lines at all would pass the loop.
  EXPECT_EQ(rows, 2u);
  // The message is found in the catalogue although it came with a line break and a space at its
  // end.
  EXPECT_NE(drawn.find("\u5931\u6557: \u30ab\u30e1\u30e9\u306e\u66f4\u65b0"), std::string::npos) << drawn;
}

// A child's English message is shown in German where the catalogue has it,
// also the string table's texts that the JSON carries without their opening
// line break; the outcome names become words.
TEST(MultiDisplayInGerman, EventLinesTranslateTheChildsWordsAndMessages) {
  res::UseLanguage("de");
  const std::vector<std::pair<Json, std::string>> cases{
      {Json{{"event", "progress"}, {"percent", 37}, {"blocks_acknowledged", 757}}, "COM2: 37% (757 Blöcke)\n"},
      {Json{{"event", "outcome"},
            {"outcome", "wrong-file"},
            {"message", "Selected file is wrong.\nTo select correct file, click Continue button."}},
       "COM2: falsche Datei: Die gewählte Datei ist falsch. Mit Weiter wählen Sie eine andere.\n"},
      {Json{{"event", "outcome"}, {"outcome", "failed"}, {"message", "not in the catalogue"}},
       "COM2: fehlgeschlagen: not in the catalogue\n"},
      {Json{{"event", "file"}, {"ok", false}, {"problem", "size: expected 524416 bytes, got 100"}},
       "COM2: Datei abgelehnt: Größe: erwartet 524416 Bytes, erhalten 100\n"},
  };
  for (const auto& [event, line] : cases) EXPECT_EQ(EventLine("COM2", event), line);
  res::UseLanguage("");
}
