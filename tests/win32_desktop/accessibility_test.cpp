// SPDX-License-Identifier: GPL-2.0-or-later
// What the Windows program hands the system for a screen reader: the status
// strip's window text and name events, and the progress indicator's
// position, text and name events. The names are read back through the
// system's standard accessible objects (oleacc); Wine's object for a
// progress control has no value, so the value is read as the control holds
// it, which is where the system's object on Windows takes it from.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_link.h"
#include "shell/core/progress_composition.h"
#include "shell/win32/main_frame.h"
#include "shell/win32/progress_callback.h"
#include "shell/win32/progress_window.h"
#include "shell/win32/win32_text.h"
#include "tests/support/virtual_clock.h"
#include "tests/win32_desktop/offline_frame.h"
#include "workflow/update_controller.h"

namespace {

// The name a screen reader gets from the system's object for `window`.
std::string AccessibleName(HWND window) {
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&object)))) {
    return "<no object>";
  }
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  const HRESULT got = object->get_accName(self, &name);
  object->Release();
  std::string text = got == S_OK && name != nullptr ? Narrow(name) : "";
  SysFreeString(name);
  return text;
}

// The name-change events of one window, as a screen reader's hook gets them.
class NameEvents {
 public:
  explicit NameEvents(HWND watched) {
    current = this;
    this->watched = watched;
    hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, Note, 0, 0,
                           WINEVENT_OUTOFCONTEXT);
  }
  ~NameEvents() {
    if (hook != nullptr) UnhookWinEvent(hook);
    current = nullptr;
  }
  // The events so far (they come through the message queue).
  int Count() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    return count;
  }

 private:
  static void CALLBACK Note(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (current != nullptr && window == current->watched && object == OBJID_CLIENT && child == CHILDID_SELF) {
      ++current->count;
    }
  }
  static inline NameEvents* current = nullptr;
  HWND watched = nullptr;
  HWINEVENTHOOK hook = nullptr;
  int count = 0;
};

class Win32Accessibility : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CoInitialize(nullptr); }
  static void TearDownTestSuite() { CoUninitialize(); }
  NoPorts ports;
  NoPictures pictures;
};

TEST_F(Win32Accessibility, StripNamesWhatItPaintsAndAnnouncesEachNewText) {
  MainFrame frame(pictures, ports, nullptr);
  ASSERT_TRUE(frame.Create());
  const HWND strip = FindWindowExW(frame.Handle(), nullptr, L"Jt605fwStatusStrip", nullptr);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(AccessibleName(strip), "Select the communication port. ");

  NameEvents events(strip);
  struct Step {
    StatusState state;
    const char* name;
    int events;  // so far
  };
  const Step steps[] = {
      {StatusSearching, "Searching for Norvo Lumiscape Prism JT605 Zoom Camera ...", 1},
      {StatusSearching, "Searching for Norvo Lumiscape Prism JT605 Zoom Camera ...", 1},
      {StatusBlank, "", 2},
      {StatusSelectPort, "Select the communication port. ", 3},
  };
  for (const Step& step : steps) {
    theController->SetStatus(step.state);
    EXPECT_EQ(AccessibleName(strip), step.name);
    EXPECT_EQ(events.Count(), step.events) << step.name;
  }
}

// Counts the positions handed to the indicator.
class PositionsSent {
 public:
  explicit PositionsSent(HWND watched) : watched(watched) {
    current = this;
    hook = SetWindowsHookExW(WH_CALLWNDPROC, Note, nullptr, GetCurrentThreadId());
  }
  ~PositionsSent() {
    if (hook != nullptr) UnhookWindowsHookEx(hook);
    current = nullptr;
  }
  std::vector<int> positions;

 private:
  static LRESULT CALLBACK Note(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && current != nullptr && message->hwnd == current->watched &&
        message->message == PBM_SETPOS) {
      current->positions.push_back(static_cast<int>(message->wParam));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static inline PositionsSent* current = nullptr;
  HWND watched;
  HHOOK hook = nullptr;
};

// Runs `onHold` while a final report holds the window on screen, as a
// screen reader would look at it then.
class HoldingClock : public VirtualClock {
 public:
  explicit HoldingClock(std::function<void()> onHold) : onHold(std::move(onHold)) {}
  void WaitMs(uint32_t ms) override {
    onHold();
    VirtualClock::WaitMs(ms);
  }

 private:
  std::function<void()> onHold;
};

class ProgressIndicatorTest : public Win32Accessibility {
 protected:
  void SetUp() override {
    controller = std::make_unique<UpdateController>(nullptr);
    theController = controller.get();
  }
  void TearDown() override {
    delete theController->progressWindow;
    theController = nullptr;
  }
  ProgressWindow* Open() const { return dynamic_cast<ProgressWindow*>(theController->progressWindow); }
  HWND Indicator() const { return Open() != nullptr ? Open()->Indicator().Handle() : nullptr; }

  VirtualClock clock;
  std::unique_ptr<UpdateController> controller;
};

// A control of the system's progress class over the frame, no tab stop and
// never focused, that paints nothing: what the window drew there stays, also
// when the control repaints itself for a new position.
TEST_F(ProgressIndicatorTest, AProgressControlOverTheFrameThatPaintsNothingAndTakesNoFocus) {
  ProgressWindowCallback(ReportStart, 0, 0);
  const HWND indicator = Indicator();
  ASSERT_NE(indicator, nullptr);
  wchar_t className[64] = {};
  GetClassNameW(indicator, className, 64);
  EXPECT_EQ(std::wstring(className), PROGRESS_CLASSW);
  EXPECT_EQ(GetParent(indicator), Open()->Handle());
  EXPECT_EQ(GetWindowLongW(indicator, GWL_STYLE) & WS_TABSTOP, 0);
  EXPECT_NE(GetFocus(), indicator);
  EXPECT_EQ(SendMessageW(indicator, PBM_GETRANGE, FALSE, 0), 100);
  EXPECT_EQ(SendMessageW(indicator, PBM_GETRANGE, TRUE, 0), 0);

  RECT client{}, placed{};
  GetClientRect(Open()->Handle(), &client);
  GetWindowRect(indicator, &placed);
  MapWindowPoints(nullptr, Open()->Handle(), reinterpret_cast<POINT*>(&placed), 2);
  const Rect frame = ComposeProgress(client.bottom, 0).frame;
  EXPECT_EQ(placed.left, frame.left);
  EXPECT_EQ(placed.top, frame.top);
  EXPECT_EQ(placed.right, frame.right);
  EXPECT_EQ(placed.bottom, frame.bottom);

  for (int percent : {50, 100}) {
    ProgressWindowCallback(ReportProgress, percent, 0);
    RedrawWindow(indicator, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const ProgressComposition drawn = ComposeProgress(client.bottom, percent);
    const HWND window = Open()->Handle();
    const HDC dc = GetDC(window);
    int differing = 0;
    for (int y = drawn.frame.top; y < drawn.frame.bottom; ++y) {
      for (int x = drawn.frame.left; x < drawn.frame.right; ++x) {
        const bool outline = x == drawn.frame.left || x == drawn.frame.right - 1 || y == drawn.frame.top ||
                             y == drawn.frame.bottom - 1;
        const COLORREF expected = outline ? RGB(0, 0, 0) : x < drawn.bar.right ? RGB(0, 0, 255) : RGB(255, 255, 255);
        differing += GetPixel(dc, x, y) != expected;
      }
    }
    ReleaseDC(window, dc);
    EXPECT_EQ(differing, 0) << "at " << percent << " percent";
  }
}

TEST_F(ProgressIndicatorTest, PositionAndNameFollowTheReportsOnlyWhenTheyChange) {
  ProgressWindowCallback(ReportStart, 0, 0);
  const HWND indicator = Indicator();
  ASSERT_NE(indicator, nullptr);
  EXPECT_EQ(AccessibleName(indicator), "Downloading firmware ...");
  PositionsSent sent(indicator);
  NameEvents names(indicator);
  // Every block of a download reports; 20 or 21 of them share a percent.
  for (int block = 0; block < 2048; ++block) {
    const int percent = (block + 1) * 100 / 2048;
    ProgressWindowCallback(ReportProgress, percent, 0);
    ASSERT_EQ(SendMessageW(indicator, PBM_GETPOS, 0, 0), percent) << "block " << block;
  }
  EXPECT_EQ(names.Count(), 0);
  EXPECT_EQ(AccessibleName(indicator), "Downloading firmware ...");
  // The final report says only what is new: the text, not the percent.
  int namedAtTheEnd = -1;
  HoldingClock holding([&] { namedAtTheEnd = names.Count(); });
  ProgressWindowCallback(ReportDone, 100, 0);
  std::vector<int> expected;
  for (int percent = 1; percent <= 100; ++percent) expected.push_back(percent);
  EXPECT_EQ(sent.positions, expected);
  EXPECT_EQ(namedAtTheEnd, 1);
}

TEST_F(ProgressIndicatorTest, TheOutcomeIsReadableWhileTheWindowHoldsIt) {
  struct Case {
    int32_t kind;
    int percent;
    const char* name;
  };
  const Case cases[] = {{ReportDone, 100, "Downloading firmware completed."},
                        {ReportFailed, 48, "Downloading firmware failed."}};
  for (const Case& c : cases) {
    std::string heldName;
    int heldPosition = -1;
    HoldingClock holding([&] {
      heldName = AccessibleName(Indicator());
      heldPosition = static_cast<int>(SendMessageW(Indicator(), PBM_GETPOS, 0, 0));
    });
    ProgressWindowCallback(ReportStart, 0, 0);
    ProgressWindowCallback(ReportProgress, c.percent, 0);
    ProgressWindowCallback(c.kind, c.percent, 0);
    EXPECT_EQ(heldName, c.name);
    EXPECT_EQ(heldPosition, c.percent) << c.name;
    EXPECT_EQ(theController->progressWindow, nullptr);
  }
}

}  // namespace
