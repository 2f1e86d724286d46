// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/win32/utf8.h"

#include <windows.h>

// Sized by a first call, so no text is ever cut to a fixed buffer.
std::wstring Utf8ToWide(const std::string& text) {
  // The system call rejects a length of zero, so empty text is answered here.
  if (text.empty()) return std::wstring();
  // The length is passed explicitly, so the size counts no terminator: the two bytes of "é" give
  // 1.
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string WideToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  // UTF-8 output requires the last two arguments, default character and its flag, to be null.
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  // A failed conversion yields an empty string.
  if (size <= 0) return std::string();
  std::string narrow(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr,
                        nullptr);
  return narrow;
}
