// SPDX-License-Identifier: GPL-2.0-or-later
#include <cerrno>
#include <cstring>

#include "platform/port_problem.h"

PortProblem ClassifyOpenError(int error) {
  switch (error) {
    case 0:
      return PortProblem::None;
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

std::string PortErrorText(int error) {
  // What a tcgetattr() on something that is not a tty answers.
  if (error == ENOTTY) return "not a serial device";
  return std::strerror(error);
}
