// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/camera_link.h"
#include "shell/core/progress_reports.h"
#include "workflow/update_controller.h"

namespace {

// Records what the reports asked of the window; closes as a window does.
struct Recorded {
  std::vector<std::string> lines;
  int windowsMade = 0;
  int windowsGone = 0;
};
// Global because MakeWindow is passed as a plain function and the count of destroyed windows must
// outlive the window itself; SetUp clears it for each test.
Recorded recorded;

class FakeProgressWindow : public ProgressView {
 public:
  ~FakeProgressWindow() override { ++recorded.windowsGone; }
  void ShowProgress(int32_t, int16_t percent, const char* text) override {
    recorded.lines.push_back(std::to_string(percent) + " " + (text != nullptr ? text : "(unchanged)"));
  }
  // The window's end runs through ReleaseProgressWindow, and the destructor's count then shows
  // whether the object is really gone.
  void CloseProgress() override { ReleaseProgressWindow(); }
};

ProgressView* MakeWindow() {
  ++recorded.windowsMade;
  return new FakeProgressWindow;
}
ProgressView* MakeNothing() { return nullptr; }

class ProgressReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recorded = {};
    theController = &controller;
  }
  void TearDown() override {
    // A test may end with its window still open. When a report has closed it the pointer is null,
    // and deleting that does nothing.
    delete controller.progressWindow;
    // The global pointer must not outlive the fixture's controller.
    theController = nullptr;
  }
  UpdateController controller{nullptr};
};

TEST_F(ProgressReportsTest, StartOpensEveryKindRedrawsDoneCloses) {
  EXPECT_EQ(ReportToProgressWindow(ReportStart, 0, MakeWindow), 1);
  EXPECT_TRUE(controller.progressOpen);
  EXPECT_EQ(ReportToProgressWindow(ReportProgress, 42, MakeWindow), 1);
  EXPECT_EQ(ReportToProgressWindow(7, 43, MakeWindow), 1);   // draws nothing
  EXPECT_EQ(ReportToProgressWindow(-1, 44, MakeWindow), 1);  // draws nothing
  EXPECT_EQ(ReportToProgressWindow(ReportDone, 100, MakeWindow), 1);
  // Five reports leave three lines: kinds 7 and -1 return 1 as well but add none.
  EXPECT_EQ(recorded.lines, (std::vector<std::string>{"0 Downloading firmware ...", "42 Downloading firmware ...",
                                                      "100 Downloading firmware completed."}));
  EXPECT_EQ(recorded.windowsMade, 1);
  EXPECT_EQ(recorded.windowsGone, 1);
  EXPECT_EQ(controller.progressWindow, nullptr);
  EXPECT_FALSE(controller.progressOpen);
}

TEST_F(ProgressReportsTest, FailedClosesAndASecondStartReplacesTheOpenWindow) {
  ReportToProgressWindow(ReportStart, 0, MakeWindow);
  ReportToProgressWindow(ReportStart, 0, MakeWindow);
  // The second start destroys the first window and makes its own, so two were made and one is
  // gone.
  EXPECT_EQ(recorded.windowsMade, 2);
  EXPECT_EQ(recorded.windowsGone, 1);
  ReportToProgressWindow(ReportFailed, 48, MakeWindow);
  EXPECT_EQ(recorded.lines.back(), "48 Downloading firmware failed.");
  EXPECT_EQ(recorded.windowsGone, 2);
  EXPECT_EQ(controller.progressWindow, nullptr);
}

TEST_F(ProgressReportsTest, NoWindowMeansEveryReportReturnsOneAtOnce) {
  // A start that gets no window still returns 1, and the later reports find nothing to draw on.
  EXPECT_EQ(ReportToProgressWindow(ReportStart, 0, MakeNothing), 1);
  EXPECT_EQ(ReportToProgressWindow(ReportProgress, 50, MakeNothing), 1);
  EXPECT_EQ(ReportToProgressWindow(ReportDone, 100, MakeNothing), 1);
  EXPECT_TRUE(recorded.lines.empty());
  // Without a controller the report returns before it calls the factory, which windowsMade staying
  // 0 proves.
  theController = nullptr;
  EXPECT_EQ(ReportToProgressWindow(ReportStart, 0, MakeWindow), 1);
  EXPECT_EQ(recorded.windowsMade, 0);
}

}  // namespace
