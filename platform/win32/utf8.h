// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string>

// Windows speaks UTF-16; the program's own strings are UTF-8.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
