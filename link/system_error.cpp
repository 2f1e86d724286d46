// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/system_error.h"

#include <ostream>

// Turns a code into text that names its space, so code 5 reads differently as an errno and a
// Windows error; an unlisted space value falls through to plain "error 5".
std::string SystemErrorLabel(SystemError error) {
  switch (error.space) {
    case SystemError::Space::None:
      return "no error";
    case SystemError::Space::Errno:
      return "errno " + std::to_string(error.code);
    case SystemError::Space::Windows:
      return "Windows error " + std::to_string(error.code);
  }
  return "error " + std::to_string(error.code);
}

std::ostream& operator<<(std::ostream& out, SystemError error) { return out << SystemErrorLabel(error); }
