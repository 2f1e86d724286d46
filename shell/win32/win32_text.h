// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string>

// The program keeps text in UTF-8; Windows takes and gives UTF-16.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);
