// SPDX-License-Identifier: GPL-2.0-or-later
// The errno side of the port problems: the C library's codes, which the
// POSIX devices and the test lines give on every system.
#include <cerrno>
#include <cstring>

#include "platform/port_problem.h"

namespace {

PortProblem ClassifyErrno(uint32_t code) {
  switch (static_cast<int>(code)) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return PortProblem::NoDevice;
    // A lock file of a live process, the flock of another program and a
    // refused exclusive open (TIOCEXCL) all arrive as EBUSY.
    case EBUSY:
      return PortProblem::InUse;
    case EACCES:
    case EPERM:
      return PortProblem::NoPermission;
    // A hung-up tty (unplugged adapter, closed pty master) answers EIO.
    case EIO:
      return PortProblem::Vanished;
    default:
      return PortProblem::Other;
  }
}

std::string ErrnoText(uint32_t code, TextTranslation tr) {
  // What a tcgetattr() on something that is not a tty answers.
  if (code == ENOTTY) return tr(N_("not a serial device"));
  return std::strerror(static_cast<int>(code));
}

}  // namespace

PortProblem ClassifyOpenError(SystemError error) {
  switch (error.space) {
    case SystemError::Space::None:
      return PortProblem::None;
    case SystemError::Space::Errno:
      return ClassifyErrno(error.code);
    case SystemError::Space::Windows:
      return ClassifyWindowsCode(error.code);
  }
  return PortProblem::Other;
}

std::string PortErrorText(SystemError error, TextTranslation tr) {
  switch (error.space) {
    case SystemError::Space::None:
      return "no error";
    case SystemError::Space::Errno:
      return ErrnoText(error.code, tr);
    case SystemError::Space::Windows:
      return WindowsCodeText(error.code);
  }
  return SystemErrorLabel(error);
}
