// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "res/accelerators.h"
#include "shell/win32/application_window.h"
#include "shell/win32/main_frame.h"
#include "tests/win32_desktop/offline_frame.h"
#include "workflow/update_controller.h"

namespace {

std::wstring TitleOf(HWND window) {
  // A title longer than 127 characters would come back cut, as the last place is for the
  // terminating null.
  wchar_t title[128] = {};
  GetWindowTextW(window, title, 128);
  return title;
}

// The frame is made but its update never starts (the window is never
// shown, so the view never paints).
class MainFrameTest : public ::testing::Test {
 protected:
  // As fixture members these outlive the frame that each test makes on its stack.
  NoPorts ports;
  NoPictures pictures;
};

TEST_F(MainFrameTest, CoversTheDesktopWithNoSystemMenuAndShowsThePortPrompt) {
  MainFrame frame(pictures, ports, nullptr);
  ASSERT_TRUE(frame.Create());
  // Creating the frame also sets the global controller; the assertion stops the test before the
  // next line would follow a null pointer.
  ASSERT_NE(theController, nullptr);
  EXPECT_EQ(theController->statusText, "Select the communication port. ");
  EXPECT_EQ(TitleOf(frame.Handle()), L"Norvo JT605 Zoom Camera Update Software");
  const LONG style = GetWindowLongW(frame.Handle(), GWL_STYLE);
  EXPECT_EQ(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  EXPECT_NE(style & WS_CAPTION, 0);
  RECT desktop{}, outer{};
  // The desktop window's client area starts at 0,0 of the screen, so its client coordinates can be
  // compared directly with the frame's screen coordinates.
  GetClientRect(GetDesktopWindow(), &desktop);
  GetWindowRect(frame.Handle(), &outer);
  EXPECT_EQ(outer.left, desktop.left);
  EXPECT_EQ(outer.top, desktop.top);
  EXPECT_EQ(outer.right, desktop.right);
  EXPECT_EQ(outer.bottom, desktop.bottom);
  EXPECT_EQ(GetMenu(frame.Handle()), nullptr);
}

TEST_F(MainFrameTest, QuitCommandEndsTheWindowAndTheController) {
  MainFrame frame(pictures, ports, nullptr);
  ASSERT_TRUE(frame.Create());
  // The handle is copied first because the command destroys the window, and IsWindow needs the old
  // value afterwards.
  const HWND window = frame.Handle();
  SetApplicationMainWindow(window);
  // SendMessageW returns only after the command has been handled, so the checks below need no
  // message loop.
  SendMessageW(window, WM_COMMAND, res::kCommandQuit, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(theController, nullptr);
  EXPECT_EQ(ApplicationMainWindow(), nullptr);
  // The quit message the destroyed main window posted ends the program's
  // loop; take it out of this test's queue.
  MSG message;
  EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 0u);
}

TEST_F(MainFrameTest, CloseRequestClosesWhenNoUpdateRuns) {
  MainFrame frame(pictures, ports, nullptr);
  ASSERT_TRUE(frame.Create());
  const HWND window = frame.Handle();
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  MSG message;
  // The result is left unchecked, since this test does not register the frame as the main window
  // and asks only that it closes. A quit message left in the thread's queue would reach whichever
  // test reads messages next.
  PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

}  // namespace
