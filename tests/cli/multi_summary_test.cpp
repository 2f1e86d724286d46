// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/multi_summary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/multi_display.h"

namespace {

PortRun Ran(const std::string& port, const std::string& outcome, int status) {
  PortRun run;
  run.port = port;
  run.outcome = outcome;
  run.exitStatus = status;
  return run;
}

PortRun Died(const std::string& port, bool exited, int status) {
  PortRun run;
  run.port = port;
  run.end = ChildEnd{exited, status};
  return run;
}

struct StatusCase {
  const char* name;
  std::vector<PortRun> runs;
  bool everyPort;
  int status;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class MultiStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(MultiStatus, IsTheFirstFailingPortsInTheOrderGiven) {
  EXPECT_EQ(MultiExitStatus(GetParam().runs, GetParam().everyPort), GetParam().status);
}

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
  died.startMs = 1000;
  died.endMs = 13000;
  const std::vector<PortRun> runs{installed, Ran("COM2", "not-found", 1), died, skipped};
  // The outcome column is as wide as its longest text and two spaces.
  const auto outcome = [](const std::string& text) {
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

TEST(MultiSummary, JsonRowsNameEachOutcome) {
  PortRun installed = Ran("COM1", "installed", 0);
  installed.versionBefore = "1.05";
  installed.fileVersion = "1.06";
  const Json summary = SummaryJson({installed, Died("COM2", false, 9)});
  ASSERT_EQ(summary["ports"].size(), 2u);
  EXPECT_EQ(summary["ports"][0]["version_after"], "1.06");
  EXPECT_TRUE(summary["ports"][0]["ended"].is_null());
  EXPECT_TRUE(summary["ports"][1]["outcome"].is_null());
  EXPECT_EQ(summary["ports"][1]["ended"], "killed by signal 9 (SIGKILL)");
  EXPECT_EQ(summary["ports"][1]["exit_status"], 137);
}

// Without a terminal each event is one line of its port, whatever its text holds.
TEST(MultiDisplay, EveryEventIsOneLineOfItsPort) {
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

TEST(MultiDisplay, LiveLineTellsTheTimeLeftFromTheRateSoFar) {
  PortRun run;
  run.port = "COM2";
  run.cameraId = "CAM";
  run.versionBefore = "1.05";
  EXPECT_EQ(LiveLine(run, 0), "COM2  CAM 1.05  connecting");
  ASSERT_TRUE(run.Take(Json{{"event", "progress"}, {"percent", 0}, {"blocks_acknowledged", 0}}, 1000));
  ASSERT_TRUE(run.Take(Json{{"event", "progress"}, {"percent", 25}, {"blocks_acknowledged", 512}}, 61000));
  EXPECT_EQ(LiveLine(run, 61000), "COM2  CAM 1.05  25%  3:00 left");
  ASSERT_TRUE(run.Take(Json{{"event", "outcome"}, {"outcome", "failed"}, {"message", "Camera\nfailed."},
                            {"exit_status", 4}},
                       62000));
  EXPECT_EQ(LiveLine(run, 62000), "COM2  CAM 1.05  failed: Camera failed.");
}

// Redrawn in place: up over the lines drawn before, each line cleared and
// cut so that it cannot wrap onto a second row.
TEST(MultiDisplay, LiveLinesAreRedrawnOverTheOnesBefore) {
  PortRun run;
  run.port = "COM1";
  run.cameraId = std::string(69, 'X') + "\xC3\xA9\xC3\xA9";
  run.versionBefore = "1.05";
  LiveLines live;
  const std::string first = live.Draw({run, run}, 0);
  const std::string cut = "\x1b[2KCOM1  " + std::string(69, 'X') + "\xC3\xA9\xC3\xA9 1\n";
  EXPECT_EQ(first, cut + cut);
  EXPECT_EQ(live.Draw({run, run}, 0), "\x1b[2F\x1b[J" + cut + cut);
  EXPECT_EQ(live.Clear(), "\x1b[2F\x1b[J");
  EXPECT_EQ(live.Clear(), "");
}

}  // namespace
