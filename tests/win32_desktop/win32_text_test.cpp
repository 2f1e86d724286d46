// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "shell/win32/win32_text.h"

namespace {

// A file name with Latin, Greek and Japanese characters and one beyond the
// 16-bit range (a surrogate pair in UTF-16).
const std::string kUtf8Name = "C:\\Firmware\\Z\xC3\xBCrich-\xCE\xB1\xCE\xB2-\xE3\x83\x95\xE3\x82\xA1-\xF0\x9F\x93\xB7.fw";
const std::wstring kUtf16Name = L"C:\\Firmware\\Z\u00FCrich-\u03B1\u03B2-\u30D5\u30A1-\U0001F4F7.fw";

TEST(Win32TextTest, FileNamesConvertWholeBothWays) {
  EXPECT_EQ(Widen(kUtf8Name), kUtf16Name);
  EXPECT_EQ(Narrow(kUtf16Name), kUtf8Name);
  EXPECT_EQ(Narrow(Widen(kUtf8Name)), kUtf8Name);
}

TEST(Win32TextTest, EmptyAndLongTextsHaveNoFixedLimit) {
  EXPECT_EQ(Widen(""), L"");
  EXPECT_EQ(Narrow(L""), "");
  const std::string longName(40000, 'a');
  EXPECT_EQ(Widen(longName).size(), longName.size());
}

}  // namespace
