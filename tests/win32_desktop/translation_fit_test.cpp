// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows dialogs in German and Japanese: the dialog manager's controls
// hold the translated texts, and each fits its control, measured in the
// control's own font with the system's text measurement.
#include <gtest/gtest.h>
// Before windows.h, whose LoadString macro would rename the string table's.
#include "tests/support/shown_dialogs.h"
#include <windows.h>

#include <string>

#include "res/catalogue.h"
#include "shell/win32/template_dialog.h"
#include "shell/win32/win32_text.h"

namespace {

// Room a push button needs around its text.
constexpr int kButtonMargin = 3;

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// What of `window`'s controls does not fit, one line a control.
std::string Overflows(HWND window, int id) {
  std::string found;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    const std::wstring text = TextOf(child);
    if (text.empty()) continue;
    RECT box{};
    GetClientRect(child, &box);
    HDC dc = GetDC(child);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)));
    wchar_t name[16] = {};
    GetClassNameW(child, name, 16);
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    const LONG kind = style & BS_TYPEMASK;
    RECT need{0, 0, box.right, 0};
    if (std::wstring(name) == L"Static") {
      DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    } else if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
      DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_SINGLELINE);
      need.right += 2 * kButtonMargin;
    } else {
      need = box;  // radio buttons (port names) and the group box's title line
    }
    SelectObject(dc, old);
    ReleaseDC(child, dc);
    if (need.right > box.right || need.bottom > box.bottom) {
      found += "dialog " + std::to_string(id) + " \"" + Narrow(text) + "\": needs " + std::to_string(need.right) +
               " x " + std::to_string(need.bottom) + ", has " + std::to_string(box.right) + " x " +
               std::to_string(box.bottom) + "\n";
    }
  }
  return found;
}

class Win32TranslationFit : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { res::UseLanguage(GetParam()); }
  void TearDown() override { res::UseLanguage(""); }
};

TEST_P(Win32TranslationFit, DialogsHoldTheTranslatedTextsAndEachFits) {
  for (const ShownDialog& shown : ShownDialogs()) {
    res::DialogTemplate hidden = *res::FindDialogTemplate(shown.dialog);
    hidden.visible = false;
    TemplateDialog dialog(hidden);
    ASSERT_TRUE(dialog.Create(nullptr)) << shown.dialog;
    const HWND window = dialog.Handle();
    EXPECT_EQ(TextOf(window), Widen(res::Tr(hidden.caption))) << shown.dialog;
    EXPECT_NE(Narrow(TextOf(window)), hidden.caption) << shown.dialog;
    if (!shown.message.empty()) SetDlgItemTextW(window, res::kIdMessage, Widen(shown.message).c_str());
    EXPECT_EQ(Overflows(window, shown.dialog), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, Win32TranslationFit, ::testing::Values("de", "ja"));

}  // namespace
