// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>

// The code a system gave for a call it refused, with the system it came
// from. errno values and Windows' GetLastError() values share their small
// numbers (1 is EPERM in one and ERROR_INVALID_FUNCTION in the other), so a
// code is never compared, classified or shown without its space.
struct SystemError {
  enum class Space : uint8_t {
    None,     // no error
    Errno,    // an errno value (the C library's, on either system)
    Windows,  // a GetLastError() value
  };

  Space space = Space::None;
  uint32_t code = 0;

  // Code 0 is no error in either space.
  [[nodiscard]] static constexpr SystemError Errno(int value) {
    return value == 0 ? SystemError{} : SystemError{Space::Errno, static_cast<uint32_t>(value)};
  }
  [[nodiscard]] static constexpr SystemError Windows(uint32_t value) {
    return value == 0 ? SystemError{} : SystemError{Space::Windows, value};
  }

  [[nodiscard]] constexpr bool Failed() const { return space != Space::None; }
  [[nodiscard]] constexpr bool IsErrno(int value) const {
    return space == Space::Errno && code == static_cast<uint32_t>(value);
  }
  [[nodiscard]] constexpr bool IsWindows(uint32_t value) const { return space == Space::Windows && code == value; }

  bool operator==(const SystemError&) const = default;
};

// "errno 13", "Windows error 5" or "no error": the code with its space, for
// traces and test output. The words for a user are the platform's.
[[nodiscard]] std::string SystemErrorLabel(SystemError error);
std::ostream& operator<<(std::ostream& out, SystemError error);
