// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop program's waits: the windows repaint and messages sent by
// other threads are answered while the link waits, but the user's input
// stays in the queue until the run is over.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <mmsystem.h>

#include <atomic>
#include <thread>

#include "link/clock.h"
#include "shell/win32/painting_waiter.h"

namespace {

constexpr UINT kAsked = WM_APP + 7;

struct Seen {
  int paints = 0;
  int inputs = 0;
};
Seen* seen = nullptr;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      ++seen->paints;
      return 0;
    }
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
      ++seen->inputs;
      return 0;
    case kAsked:
      return 42;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

class PaintingWaiterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seen = &counts;
    WNDCLASSW type{};
    type.lpfnWndProc = CountingProc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"jt605PaintingWaiterTest";
    RegisterClassW(&type);
    window = CreateWindowExW(0, type.lpszClassName, L"waiting", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 120,
                             nullptr, nullptr, type.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    // Whatever showing the window brought is handled before the test.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    counts = {};
    timeBeginPeriod(1);
    SetSystemWaiter(&waiter);
  }
  void TearDown() override {
    SetSystemWaiter(nullptr);
    timeEndPeriod(1);
    if (window != nullptr) DestroyWindow(window);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    seen = nullptr;
  }

  Seen counts;
  PaintingWaiter waiter;
  HWND window = nullptr;
};

TEST_F(PaintingWaiterTest, APauseRepaintsAndAnswersSentMessagesButTakesNoInput) {
  PostMessageW(window, WM_KEYDOWN, VK_SPACE, 0);
  PostMessageW(window, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
  InvalidateRect(window, nullptr, TRUE);
  std::atomic<bool> answered{false};
  std::thread other([&] {
    Sleep(40);
    // A window uncovered in the middle of the wait, and a question from
    // another thread (as the system's accessibility clients ask).
    InvalidateRect(window, nullptr, TRUE);
    DWORD_PTR result = 0;
    answered = SendMessageTimeoutW(window, kAsked, 0, 0, SMTO_BLOCK, 2000, &result) != 0 && result == 42;
  });
  const uint64_t deadline = NowUs() + 250'000;
  EXPECT_EQ(PauseUntilUs(deadline), WaitEnd::Deadline);
  other.join();
  EXPECT_GE(NowUs(), deadline);
  EXPECT_EQ(counts.paints, 2) << "the paint that was due and the one that came during the wait";
  EXPECT_TRUE(answered);
  EXPECT_EQ(counts.inputs, 0);
  MSG message;
  EXPECT_TRUE(PeekMessageW(&message, window, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) << "the key press waits";
  EXPECT_TRUE(PeekMessageW(&message, window, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE)) << "so does the click";
}

// The wait for a transfer paints the same way, and ends when the transfer's
// event comes.
TEST_F(PaintingWaiterTest, ATransferWaitRepaintsUntilItsEvent) {
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  std::thread driver([&] {
    Sleep(30);
    InvalidateRect(window, nullptr, TRUE);
    Sleep(60);
    SetEvent(event);
  });
  EXPECT_EQ(waiter.WaitFor(event, UINT64_MAX), WaitEnd::Ready);
  driver.join();
  EXPECT_EQ(counts.paints, 1);
  CloseHandle(event);
}

}  // namespace
