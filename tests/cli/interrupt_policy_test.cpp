// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/interrupt_policy.h"

#include <gtest/gtest.h>

namespace {

using Action = InterruptPolicy::Action;
using Stage = InterruptPolicy::Stage;

struct Step {
  // The total since the start, not the presses since the last step: {1, ...} twice means one press
  // seen twice.
  uint32_t signals;  // running count
  uint32_t atMs;
  Action action;
};

struct PolicyCase {
  const char* name;
  Stage stage;
  // Fed in order to one policy, so each step builds on what the earlier ones left behind.
  std::vector<Step> steps;
  // StopRequested() after the last step. It stays false for QuitNow, which ends the program
  // instead of the download.
  bool stopped;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PolicyCase& c, std::ostream* os) { *os << c.name; }

class InterruptPolicyTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(InterruptPolicyTest, DecidesPerStage) {
  InterruptPolicy policy;
  policy.SetStage(GetParam().stage);
  for (const Step& step : GetParam().steps) {
    EXPECT_EQ(policy.Check(step.signals, step.atMs), step.action) << "at " << step.atMs << " ms";
  }
  EXPECT_EQ(policy.StopRequested(), GetParam().stopped);
}

// The window is 5000 ms, its end included: a press at 1000 and one at 6000 stop the download,
// while one at 6001 warns again and opens a new window, in which 7000 is only 999 ms later. Across
// the clock's wrap, 0x100 minus 0xFFFFF000 is 0x1100 in 32 bits, 4352 ms, and so still inside.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterruptPolicyTest,
    ::testing::Values(
        PolicyCase{"QuietDownload", Stage::Downloading, {{0, 0, Action::None}, {0, 9000, Action::None}}, false},
        PolicyCase{"BeforeQuitsAtOnce", Stage::BeforeDownload, {{0, 10, Action::None}, {1, 20, Action::QuitNow}}, false},
        PolicyCase{"AfterQuitsAtOnce", Stage::AfterDownload, {{1, 20, Action::QuitNow}}, false},
        PolicyCase{"FirstWarns", Stage::Downloading, {{1, 1000, Action::Warn}, {1, 2000, Action::None}}, false},
        PolicyCase{"SecondWithinWindowStops", Stage::Downloading, {{1, 1000, Action::Warn}, {2, 6000, Action::StopDownload}},
                   true},
        PolicyCase{"SecondTooLateWarnsAgain", Stage::Downloading,
                   {{1, 1000, Action::Warn}, {2, 6001, Action::Warn}, {3, 7000, Action::StopDownload}}, true},
        PolicyCase{"TwoAtOnceStop", Stage::Downloading, {{2, 500, Action::StopDownload}}, true},
        PolicyCase{"StopHolds", Stage::Downloading,
                   {{1, 0, Action::Warn}, {2, 10, Action::StopDownload}, {3, 20, Action::None}}, true},
        PolicyCase{"AcrossClockWrap", Stage::Downloading,
                   {{1, 0xFFFFF000u, Action::Warn}, {2, 0x00000100u, Action::StopDownload}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InterruptPolicy, StageChangeEndsTheGrace) {
  InterruptPolicy policy;
  policy.SetStage(Stage::Downloading);
  EXPECT_EQ(policy.Check(1, 100), Action::Warn);
  policy.SetStage(Stage::AfterDownload);
  // The second press falls within the window of the first, but the stage has changed, so it quits
  // rather than stopping a download.
  EXPECT_EQ(policy.Check(2, 200), Action::QuitNow);
}

// SIGTERM and SIGHUP: what a confirmed Ctrl+C does, at once.
TEST(InterruptPolicy, TerminationActsLikeAConfirmedCtrlC) {
  const struct {
    Stage stage;
    uint32_t ctrlCsBefore;  // presses already handled
    Action action;
    bool stopped;
  } cases[] = {
      {Stage::BeforeDownload, 0, Action::QuitNow, false},
      {Stage::Downloading, 0, Action::StopDownload, true},
      {Stage::Downloading, 1, Action::StopDownload, true},  // no second press needed
      {Stage::AfterDownload, 0, Action::QuitNow, false},
  };
  for (const auto& c : cases) {
    InterruptPolicy policy;
    policy.SetStage(c.stage);
    // Uses up the first press, so the policy is already inside its warning window when Terminate()
    // is called.
    if (c.ctrlCsBefore) policy.Check(c.ctrlCsBefore, 100);
    EXPECT_EQ(policy.Terminate(), c.action) << static_cast<int>(c.stage);
    EXPECT_EQ(policy.StopRequested(), c.stopped);
    // A repeated signal must not trigger the action again.
    EXPECT_EQ(policy.Terminate(), Action::None) << "acts once";
  }
}

}  // namespace
