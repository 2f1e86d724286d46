// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "res/dialog_templates.h"
#include "shell/win32/dialog_template_builder.h"
#include "shell/win32/template_dialog.h"

namespace {

std::wstring Wide(const char* ascii) { return std::wstring(ascii, ascii + std::string(ascii).size()); }

// The template as it is, but made hidden: a Wine window that was on screen
// takes seconds to go when no window manager answers.
res::DialogTemplate Hidden(int id) {
  res::DialogTemplate t = *res::FindDialogTemplate(id);
  t.visible = false;
  return t;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Dialog units of the dialog's font in pixels, as the dialog manager maps
// them: the place and the size each on their own.
RECT PixelsOf(HWND dialog, int x, int y, int w, int h) {
  RECT place{x, y, w, h};
  MapDialogRect(dialog, &place);
  return {place.left, place.top, place.left + place.right, place.top + place.bottom};
}

class TemplateTest : public ::testing::TestWithParam<int> {};

TEST_P(TemplateTest, EveryControlWhereTheTableSaysWithItsTextAndKind) {
  const res::DialogTemplate* t = res::FindDialogTemplate(GetParam());
  ASSERT_NE(t, nullptr);
  const res::DialogTemplate hidden = Hidden(GetParam());
  TemplateDialog dialog(hidden);
  ASSERT_TRUE(dialog.Create(nullptr)) << "error " << GetLastError();
  const HWND window = dialog.Handle();
  EXPECT_EQ(TextOf(window), Wide(t->caption));
  RECT client{};
  GetClientRect(window, &client);
  const RECT expected = PixelsOf(window, 0, 0, t->width, t->height);
  EXPECT_EQ(client.right, expected.right);
  EXPECT_EQ(client.bottom, expected.bottom);
  // No system menu, so no close box, unless the template has one.
  EXPECT_EQ((GetWindowLongW(window, GWL_STYLE) & WS_SYSMENU) != 0, t->systemMenu);

  HWND child = GetWindow(window, GW_CHILD);
  for (size_t i = 0; i < t->controlCount; ++i, child = GetWindow(child, GW_HWNDNEXT)) {
    const res::ControlTemplate& c = t->controls[i];
    ASSERT_NE(child, nullptr) << "control " << i;
    if (c.id >= 0) {
      EXPECT_EQ(GetDlgCtrlID(child), c.id) << "control " << i;
    }
    const bool isStatic = c.kind == res::ControlKind::Text || c.kind == res::ControlKind::Icon;
    EXPECT_EQ(ClassOf(child), isStatic ? L"Static" : L"Button") << "control " << i;
    if (c.kind != res::ControlKind::Icon) {
      EXPECT_EQ(TextOf(child), Wide(c.text)) << "control " << i;
    }
    RECT at{};
    GetWindowRect(child, &at);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&at), 2);
    const RECT want = PixelsOf(window, c.x, c.y, c.width, c.height);
    if (c.kind != res::ControlKind::Icon) {  // an icon control takes its icon's size
      EXPECT_EQ(at.left, want.left) << "control " << i;
      EXPECT_EQ(at.top, want.top) << "control " << i;
      EXPECT_EQ(at.right, want.right) << "control " << i;
      EXPECT_EQ(at.bottom, want.bottom) << "control " << i;
    }
    EXPECT_EQ((GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) != 0, c.tabStop) << "control " << i;
  }
  EXPECT_EQ(child, nullptr) << "more controls than the table has";
}

INSTANTIATE_TEST_SUITE_P(Templates, TemplateTest,
                         ::testing::Values(res::kAboutDialog, res::kFileCheckDialog, res::kSuccessDialog,
                                           res::kCancelDialog, res::kPortDialog, res::kProgressDialog,
                                           res::kUpdateFailedDialog, res::kNotFoundDialog));

TEST(PortDialogTemplateTest, TenRadioButtonsAreOneGroupAndTabMovesBetweenOkAndQuitOnly) {
  const res::DialogTemplate hidden = Hidden(res::kPortDialog);
  TemplateDialog dialog(hidden);
  ASSERT_TRUE(dialog.Create(nullptr));
  const HWND window = dialog.Handle();
  dialog.CheckRadioButton(res::kIdPortAuto, res::kIdPortCom9, res::kIdPortAuto);
  EXPECT_EQ(dialog.GetCheckedRadioButton(res::kIdPortAuto, res::kIdPortCom9), res::kIdPortAuto);
  // A click on COM7, as an automatic radio button takes it: AUTO is cleared.
  SendMessageW(GetDlgItem(window, 118), BM_CLICK, 0, 0);
  EXPECT_EQ(dialog.GetCheckedRadioButton(res::kIdPortAuto, res::kIdPortCom9), 118);
  EXPECT_EQ(IsDlgButtonChecked(window, res::kIdPortAuto), static_cast<UINT>(BST_UNCHECKED));

  const HWND ok = GetDlgItem(window, res::kIdOk);
  const HWND quit = GetDlgItem(window, res::kIdCancel);
  EXPECT_EQ(GetNextDlgTabItem(window, ok, FALSE), quit);
  EXPECT_EQ(GetNextDlgTabItem(window, quit, FALSE), ok);
  // The system makes a checked automatic radio button a tab stop; the
  // template's tab order holds all the same, after a click and after
  // CheckRadioButton.
  dialog.CheckRadioButton(res::kIdPortAuto, res::kIdPortCom9, res::kIdPortAuto + 3);
  EXPECT_EQ(GetNextDlgTabItem(window, ok, FALSE), quit);
  EXPECT_EQ(GetNextDlgTabItem(window, quit, FALSE), ok);
  // Enter presses the default button, OK.
  EXPECT_EQ(LOWORD(SendMessageW(window, DM_GETDEFID, 0, 0)), res::kIdOk);
}

TEST(TemplateBuilderTest, HeaderIsAnExtendedTemplateWithTheTablesPlaceAndCount) {
  const res::DialogTemplate* t = res::FindDialogTemplate(res::kCancelDialog);
  const std::vector<uint32_t> memory = BuildDialogTemplate(*t);
  ASSERT_GE(memory.size(), 7u);
  const auto* words = reinterpret_cast<const uint16_t*>(memory.data());
  EXPECT_EQ(words[0], 1);       // version
  EXPECT_EQ(words[1], 0xFFFF);  // extended
  EXPECT_EQ(words[8], t->controlCount);
  EXPECT_EQ(words[9], t->x);
  EXPECT_EQ(words[10], t->y);
  EXPECT_EQ(words[11], t->width);
  EXPECT_EQ(words[12], t->height);
}

}  // namespace
