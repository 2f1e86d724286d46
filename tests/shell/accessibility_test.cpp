// SPDX-License-Identifier: GPL-2.0-or-later
// What a screen reader finds in the program, read through Qt's own
// accessibility interfaces (the ones its AT-SPI bridge serves).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_link.h"
#include "shell/accessibility.h"
#include "shell/cancel_dlg.h"
#include "shell/core/progress_composition.h"
#include "shell/file_check_dlg.h"
#include "shell/jt605fw_view.h"
#include "shell/main_frame.h"
#include "shell/not_found_dlg.h"
#include "shell/port_dlg.h"
#include "shell/progress_callback.h"
#include "shell/progress_indicator.h"
#include "shell/progress_window.h"
#include "shell/qt_picture.h"
#include "shell/status_strip.h"
#include "shell/success_dlg.h"
#include "shell/update_failed_dlg.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/virtual_clock.h"
#include "workflow/update_controller.h"

namespace {

// Qt keeps the interface and owns it, so callers must not delete it. It is valid only as long as
// the object lives.
QAccessibleInterface* Face(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

std::string NameOf(QObject* object) { return Face(object)->text(QAccessible::Name).toStdString(); }

// Everything under `root` as (role, name), depth first.
void Collect(QAccessibleInterface* root, std::vector<std::pair<QAccessible::Role, std::string>>& out) {
  for (int i = 0; i < root->childCount(); ++i) {
    QAccessibleInterface* child = root->child(i);
    // An interface may report a child it cannot hand out; such a gap is skipped together with
    // whatever would be under it.
    if (child == nullptr) continue;
    // The child is noted before its own children, which gives the depth first order. The root
    // itself is never in the list.
    out.emplace_back(child->role(), child->text(QAccessible::Name).toStdString());
    Collect(child, out);
  }
}

// The names are copied into strings, so the result can still be examined after the dialog it came
// from has closed.
std::vector<std::pair<QAccessible::Role, std::string>> Tree(QObject* root) {
  std::vector<std::pair<QAccessible::Role, std::string>> out;
  Collect(Face(root), out);
  return out;
}

bool Holds(const std::vector<std::pair<QAccessible::Role, std::string>>& tree, QAccessible::Role role,
           const std::string& name) {
  for (const auto& [r, n] : tree) {
    // Role and name must both match exactly, down to line breaks and trailing spaces. A right name
    // on the wrong kind of control does not count.
    if (r == role && n == name) return true;
  }
  return false;
}

TEST(MainWindowAccessibility, StripIsAStatusBarNamedByWhatItPaintsPictureIsADecoration) {
  QtPictureSource pictures;
  CMainFrame frame(&pictures);
  ASSERT_EQ(frame.Create(), 0);

  QAccessibleInterface* window = Face(&frame);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name).toStdString(), "Norvo JT605 Zoom Camera Update Software");
  // Stops the test on another count, since the next two lines ask for both children by index.
  ASSERT_EQ(window->childCount(), 2);
  EXPECT_EQ(window->child(0)->object(), frame.Strip());
  EXPECT_EQ(window->child(1)->object(), frame.View());

  QAccessibleInterface* strip = Face(frame.Strip());
  EXPECT_EQ(strip->role(), QAccessible::StatusBar);
  EXPECT_FALSE(strip->state().focusable);
  // Select-port comes twice, the second time after the blank status, to show that the name comes
  // back after it has been empty.
  const StatusState kinds[] = {StatusSelectPort, StatusSearching, StatusBlank, StatusSelectPort};
  for (StatusState kind : kinds) {
    theController->SetStatus(kind);
    // Compared with the text the strip says it displays and not with fixed words, so the test
    // checks that the two agree and need not know the wording.
    EXPECT_EQ(NameOf(frame.Strip()), CStatusStrip::DisplayedText()) << "status " << static_cast<int>(kind);
  }
  // Writes the text directly and not through SetStatus(), so the strip has to be refreshed by hand
  // before its name is read.
  theController->statusText = "Camera ID: NORVO JT605 ZOOM DEMO CAMERA     Firmware Version: 1.05";
  theController->statusStrip->Refresh();
  EXPECT_EQ(NameOf(frame.Strip()), "Camera ID: NORVO JT605 ZOOM DEMO CAMERA     Firmware Version: 1.05");

  QAccessibleInterface* picture = Face(frame.View());
  EXPECT_EQ(picture->role(), QAccessible::Graphic);
  EXPECT_EQ(picture->text(QAccessible::Name).toStdString(), "");
  EXPECT_EQ(picture->text(QAccessible::Description).toStdString(), "");
  EXPECT_FALSE(picture->state().focusable);

  // With the controller gone the strip paints nothing and says nothing.
  frame.DestroyWindow();
  // The frame is a local object and outlives its window, so the strip can still be asked for its
  // name here.
  EXPECT_EQ(NameOf(frame.Strip()), "");
}

// --- The progress window -----------------------------------------------------

ProgressWindow* OpenWindow() {
  // Null without a controller as well as without a window: dynamic_cast passes a null pointer
  // through. Callers can use it to ask whether the window is open.
  return theController ? dynamic_cast<ProgressWindow*>(theController->progressWindow) : nullptr;
}

// What a screen reader would hear of the indicator while a final report
// holds the window on screen.
class HoldingClock : public VirtualClock {
 public:
  // Reads the indicator before the wait begins, which is the one moment a test can see the final
  // report: when ProgressWindowCallback() returns, the window is gone. Without a window it only
  // passes the wait on.
  void WaitMs(uint32_t ms) override {
    if (ProgressWindow* window = OpenWindow()) {
      QAccessibleInterface* face = Face(window->Indicator());
      heldName = face->text(QAccessible::Name).toStdString();
      heldValue = face->valueInterface()->currentValue().toInt();
    }
    VirtualClock::WaitMs(ms);
  }
  std::string heldName;
  // -1 lies outside 0 to 100, so "never read" cannot be taken for the real value 0 of a download
  // that failed at the start.
  int heldValue = -1;
};

class ProgressAccessibility : public ::testing::Test {
 protected:
  // The code under test reaches the controller through this global, so it has to be set before the
  // first report is sent.
  void SetUp() override { theController = controller.get(); }
  void TearDown() override {
    // A test may end with the window still open. It is deleted while the global still points to
    // the controller, which itself goes later, with the fixture; if the window is already closed,
    // deleting null does nothing.
    delete theController->progressWindow;
    theController = nullptr;
  }
  // Only for use while the window is open, as OpenWindow() is not checked for null here.
  QAccessibleInterface* Indicator() { return Face(OpenWindow()->Indicator()); }

  // Declared before the controller, so it is built earlier and destroyed later. Nothing here hands
  // it over, yet the final report test depends on this object getting the WaitMs() calls.
  HoldingClock clock;
  QtPictureSource pictures;
  std::unique_ptr<UpdateController> controller = std::make_unique<UpdateController>(&pictures);
};

TEST_F(ProgressAccessibility, IndicatorIsAProgressBarNamedByTheTextLineValuedByTheCounter) {
  ProgressWindowCallback(ReportStart, 0, 0);
  ASSERT_NE(OpenWindow(), nullptr);
  QAccessibleInterface* indicator = Indicator();
  EXPECT_EQ(indicator->role(), QAccessible::ProgressBar);
  QAccessibleValueInterface* value = indicator->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->minimumValue().toInt(), 0);
  EXPECT_EQ(value->maximumValue().toInt(), 100);
  // Nothing the reader sets moves it.
  value->setCurrentValue(70);

  struct Step {
    int percent;
    const char* value;
  };
  // Covers both ends, and 42 twice to show that a repeated report changes nothing. The first step,
  // 0, also follows the attempt to set 70.
  const Step steps[] = {{0, "0%"}, {1, "1%"}, {42, "42%"}, {42, "42%"}, {99, "99%"}, {100, "100%"}};
  for (const Step& step : steps) {
    ProgressWindowCallback(ReportProgress, step.percent, 0);
    EXPECT_EQ(value->currentValue().toInt(), step.percent);
    EXPECT_EQ(indicator->text(QAccessible::Value).toStdString(), step.value);
    // The name stays the same while the value moves, so the percentage is never part of the name.
    EXPECT_EQ(indicator->text(QAccessible::Name).toStdString(), "Downloading firmware ...");
  }

  // The window's own tree: the text line, then the indicator.
  const auto tree = Tree(OpenWindow());
  EXPECT_TRUE(Holds(tree, QAccessible::StaticText, "Downloading firmware ..."));
  EXPECT_TRUE(Holds(tree, QAccessible::ProgressBar, "Downloading firmware ..."));
}

TEST_F(ProgressAccessibility, FinalReportIsHeardWhileTheWindowHoldsIt) {
  struct Case {
    int32_t kind;
    int percent;
    const char* name;
  };
  const Case cases[] = {{ReportDone, 100, "Downloading firmware completed."},
                        {ReportFailed, 48, "Downloading firmware failed."},
                        {ReportFailed, 0, "Downloading firmware failed."}};
  for (const Case& c : cases) {
    clock.heldName.clear();
    // The clock is shared by all cases, so the old readings are cleared. Otherwise a case whose
    // window was never read could pass on what the one before it left.
    clock.heldValue = -1;
    ProgressWindowCallback(ReportStart, 0, 0);
    // The last case sends no progress and fails straight after the start, so its value must be 0.
    // The second fails at 48 and must still say 48, not fall back to 0 or jump to 100.
    if (c.percent > 0) ProgressWindowCallback(ReportProgress, c.percent, 0);
    ProgressWindowCallback(c.kind, c.percent, 0);
    EXPECT_EQ(clock.heldName, c.name);
    EXPECT_EQ(clock.heldValue, c.percent) << c.name;
    // The window has closed by itself, so the next case can open a new one.
    EXPECT_EQ(OpenWindow(), nullptr);
  }
}

// Over the frame, invisible, untouchable and never focused: the window looks
// and answers the keyboard and the mouse as it did without it.
TEST_F(ProgressAccessibility, IndicatorCoversTheFrameAndChangesNoPixelTakesNoFocusNorInput) {
  ProgressWindowCallback(ReportStart, 0, 0);
  ProgressWindow* window = OpenWindow();
  ASSERT_NE(window, nullptr);
  ProgressIndicator* indicator = window->Indicator();
  const Rect frame = ComposeProgress(window->height(), 0).frame;
  EXPECT_EQ(indicator->geometry(), QRect(frame.left, frame.top, frame.Width(), frame.Height()));
  EXPECT_EQ(indicator->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(Indicator()->state().focusable);
  EXPECT_TRUE(indicator->testAttribute(Qt::WA_TransparentForMouseEvents));
  for (int percent : {0, 50, 100}) {
    ProgressWindowCallback(ReportProgress, percent, 0);
    // grab() paints the window with its children, the indicator included, while ClientImage() is
    // the window's own drawing; equal pixels show that the indicator adds none. Both are brought
    // to one format because QImage compares formats too.
    const QImage shown = window->grab(indicator->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = window->ClientImage().copy(indicator->geometry()).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, drawn) << "at " << percent << " percent";
  }
}

// --- The dialogs ---------------------------------------------------------------

TEST(DialogAccessibility, MessagesAreReadableAndButtonsNamed) {
  ControllerScope controller;
  // Four digits without a closing zero: 0106 is what the success dialog below must show as "1.06".
  // They are set before any of the dialogs is built.
  const char version[4] = {'0', '1', '0', '6'};
  std::copy(version, version + 4, theController->fileVersion);
  struct Case {
    std::unique_ptr<TemplateDialog> dialog;
    std::string message;
    std::vector<std::string> buttons;
  };
  Case cases[] = {
      {std::make_unique<CCancelDlg>(), "File selection was canceled !", {"Continue", "Quit"}},
      {std::make_unique<CFileCheckDlg>(),
       "\nSelected file is wrong.\nTo select correct file, click Continue button.",
       {"Continue", "Quit"}},
      {std::make_unique<CSuccessDlg>(),
       "Firmware 1.06 was successfully installed in your Norvo Lumiscape Prism JT605 Zoom Camera!",
       {"OK"}},
      {std::make_unique<CUpdateFailedDlg>(),
       "Camera update failed. Quit and follow the\nRETRY PROCEDURE in the ReadMe file. ",
       {"Quit"}},
      {std::make_unique<CNotFoundDlg>(),
       "Camera can not be found. Please exit and verify that\nthe camera is on and has been properly connected.",
       {"Exit"}},
  };
  for (Case& c : cases) {
    std::vector<std::pair<QAccessible::Role, std::string>> tree;
    // The tree has to be read inside the callback, while the dialog is on screen. The key press
    // then ends the modal loop; without it RunModal() would have nothing to close the dialog.
    RunModal(*c.dialog, [&](TemplateDialog& d) {
      tree = Tree(&d);
      PressKey(&d, Qt::Key_Return);
    });
    EXPECT_EQ(Face(c.dialog.get())->role(), QAccessible::Dialog);
    EXPECT_TRUE(Holds(tree, QAccessible::StaticText, c.message)) << c.message;
    for (const std::string& button : c.buttons) {
      EXPECT_TRUE(Holds(tree, QAccessible::Button, button)) << c.message << ": " << button;
    }
  }
}

TEST(DialogAccessibility, PortDialogNamesEveryChoiceWithoutItsMnemonicMark) {
  ControllerScope controller;
  CPortDlg dialog;
  std::vector<std::pair<QAccessible::Role, std::string>> tree;
  RunModal(dialog, [&](TemplateDialog& d) {
    tree = Tree(&d);
    // Leaves by Escape and not Return, so the dialog closes without a port being confirmed.
    PressKey(&d, Qt::Key_Escape);
  });
  EXPECT_TRUE(Holds(tree, QAccessible::Button, "OK"));
  EXPECT_TRUE(Holds(tree, QAccessible::Button, "Quit"));
  EXPECT_TRUE(Holds(tree, QAccessible::Grouping, "Connect Port"));
  // Holds() compares whole names, so an ampersand left over from a caption would make these checks
  // fail.
  EXPECT_TRUE(Holds(tree, QAccessible::RadioButton, "AUTO"));
  for (int n = 1; n <= 9; ++n) {
    EXPECT_TRUE(Holds(tree, QAccessible::RadioButton, "COM" + std::to_string(n))) << n;
  }
}

}  // namespace
