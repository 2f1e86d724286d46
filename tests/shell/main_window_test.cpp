// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <vector>

#include "res/accelerators.h"
#include "shell/jt605fw_app.h"
#include "shell/jt605fw_view.h"
#include "shell/main_frame.h"
#include "shell/qt_picture.h"
#include "shell/shell_events.h"
#include "shell/status_strip.h"
#include "workflow/update_controller.h"

namespace {

// Checks the main frame with its status strip and view, from creation through the first paint to
// destruction. Creating the frame also brings up the global theController, and destroying the
// frame's window takes it down again. Shell events reach Note through a hook and are collected in
// this list, whose order several tests compare. Painting is forced with grab(), so the tests can
// inspect pixels and trigger paint code without waiting for the window system.
std::vector<ShellEvent> events;
void Note(ShellEvent e) { events.push_back(e); }

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    SetShellEventHook(Note);
  }
  // Removes the hook so that events from other tests do not land in the list.
  void TearDown() override { SetShellEventHook(nullptr); }
  QtPictureSource pictures;
};

TEST_F(MainFrameTest, TitleFlagsNoMenuAndCoversTheDesktop) {
  CMainFrame frame(&pictures);
  ASSERT_EQ(frame.Create(), 0);
  EXPECT_EQ(frame.windowTitle().toStdString(), "Norvo JT605 Zoom Camera Update Software");
  const Qt::WindowFlags flags = frame.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  // Each of these hints would add a way to close, shrink or zoom the window from its title bar, so
  // they are tested one by one.
  for (Qt::WindowType absent : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint}) {
    EXPECT_FALSE(flags & absent) << absent;
  }
  EXPECT_TRUE(frame.findChildren<QMenuBar*>().isEmpty());
  EXPECT_EQ(frame.frameGeometry().topLeft(), QGuiApplication::primaryScreen()->geometry().topLeft());
  EXPECT_EQ(frame.size(), QGuiApplication::primaryScreen()->geometry().size());
  ASSERT_NE(theController, nullptr);
  EXPECT_EQ(theController->statusStrip, frame.Strip());
  EXPECT_NE(theController->backgroundPicture, nullptr);
}

TEST_F(MainFrameTest, StripShowsTheStatusFromTheFirstMomentAndNothingWithoutController) {
  CMainFrame frame(&pictures);
  ASSERT_EQ(frame.Create(), 0);
  EXPECT_EQ(CStatusStrip::DisplayedText(), "Select the communication port. ");
  EXPECT_EQ(frame.Strip()->height(), CStatusStrip::StripHeight());
  EXPECT_EQ(frame.Strip()->y(), 0);

  // Painted text: black pixels near (2, 5) only while there is text.
  auto inkNearText = [&] {
    const QImage image = frame.Strip()->grab().toImage();
    int ink = 0;
    for (int y = 5; y < image.height() - 1; ++y)
      for (int x = 2; x < 120; ++x) ink += (image.pixel(x, y) & 0xFFFFFF) == 0 ? 1 : 0;
    return ink;
  };
  frame.resize(800, 600);
  EXPECT_GT(inkNearText(), 0);
  theController->SetStatus(StatusBlank);
  EXPECT_EQ(inkNearText(), 0);
  theController->SetStatus(StatusSearching);
  EXPECT_EQ(CStatusStrip::DisplayedText(), "Searching for Norvo Lumiscape Prism JT605 Zoom Camera ...");

  frame.DestroyWindow();
  EXPECT_EQ(theController, nullptr);
  EXPECT_EQ(CStatusStrip::DisplayedText(), "");
  // DestroyWindow ends the window but not the C++ object on the stack, so the strip can still be
  // painted. With the controller gone it must draw no text.
  EXPECT_EQ(inkNearText(), 0);
}

TEST_F(MainFrameTest, CtrlQIsTheQuitCommandAndEndsTheFrameBeforeTheUpdate) {
  CMainFrame frame(&pictures);
  ASSERT_EQ(frame.Create(), 0);
  bool hasCtrlQ = false;
  for (QShortcut* s : frame.findChildren<QShortcut*>()) {
    if (s->key() == QKeySequence(Qt::CTRL | Qt::Key_Q)) {
      hasCtrlQ = true;
      EXPECT_EQ(s->context(), Qt::WindowShortcut);
      frame.View()->OnInitialUpdate();
      // The start timer is running when the command arrives, so the later check shows that
      // quitting stops a start that is already pending.
      frame.View()->SetTimer(CJt605fwView::kStartTimerId, CJt605fwView::kStartDelayMs);
      // Emitting the signal runs the command directly, without needing keyboard focus or a real
      // key event.
      emit s->activated();
    }
  }
  EXPECT_TRUE(hasCtrlQ);
  EXPECT_TRUE(frame.IsDestroyed());
  EXPECT_FALSE(frame.View()->IsStartTimerActive());
  EXPECT_EQ(theController, nullptr);
  // The order matters: the command comes first, then the frame goes, and the controller last.
  // FirstDraw is absent because nothing was painted.
  EXPECT_EQ(events, (std::vector<ShellEvent>{ShellEvent::QuitCommand, ShellEvent::FrameDestroyed,
                                             ShellEvent::ControllerDestroyed}));
}

TEST_F(MainFrameTest, FirstPaintSetsTheStatusAndArmsTheTimerOnce) {
  CMainFrame frame(&pictures);
  ASSERT_EQ(frame.Create(), 0);
  frame.resize(800, 600);
  theController->SetStatus(StatusBlank);
  frame.View()->OnInitialUpdate();
  // The first grab triggers the first paint, which has to set the status, arm the timer and clear
  // firstDraw.
  frame.View()->grab();
  EXPECT_EQ(theController->statusText, "Select the communication port. ");
  EXPECT_TRUE(frame.View()->IsStartTimerActive());
  EXPECT_FALSE(frame.View()->firstDraw);
  // Timer and status are reset before the second paint. If that paint repeated the first-time
  // work, the status would be filled or the timer active again.
  frame.View()->KillTimer(CJt605fwView::kStartTimerId);
  theController->SetStatus(StatusBlank);
  frame.View()->grab();
  EXPECT_EQ(theController->statusText, "");
  EXPECT_FALSE(frame.View()->IsStartTimerActive());
  EXPECT_EQ(events, (std::vector<ShellEvent>{ShellEvent::FirstDraw}));
}

TEST_F(MainFrameTest, ViewPaintsThePictureNestOrOnlyItsBackground) {
  CMainFrame frame(&pictures);
  ASSERT_EQ(frame.Create(), 0);
  const QImage* picture = PictureImage(theController->backgroundPicture.get());
  ASSERT_NE(picture, nullptr);
  CJt605fwView* view = frame.View();
  struct Case {
    int width, height;
    bool picture;
  };
  // The picture is 506 by 358, and the view must exceed it in both directions before it is drawn.
  // 506x500 fails on the width and 600x358 on the height, while 507x359 is the smallest size that
  // passes.
  for (const Case& c : {Case{506, 500, false}, Case{600, 358, false}, Case{507, 359, true}, Case{640, 400, true}}) {
    view->setFixedSize(c.width, c.height);
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = view->palette().color(QPalette::Window).rgb();
    // The view counts as empty only if both the corner and the centre show the palette's window
    // colour; looking at one point could be misled by the picture's own colours.
    EXPECT_EQ(shown.pixel(0, 0) == background && shown.pixel(c.width / 2, c.height / 2) == background, !c.picture)
        << c.width << "x" << c.height;
    if (c.picture) {
      // The outermost copy's corner is the picture's corner.
      EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, picture->pixel(0, 0) & 0xFFFFFF);
    }
  }
  frame.DestroyWindow();
}

}  // namespace
