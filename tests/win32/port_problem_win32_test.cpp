// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows side of the port problems: the words the terminal program makes
// of GetLastError() values (their classification is tested with the backend),
// kept apart from the errno values that share their numbers.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "cli/port_report.h"
#include "platform/port_problem.h"

namespace {

// The numbers the two systems share, each with its own meaning.
static_assert(ERROR_INVALID_FUNCTION == EPERM);
static_assert(ERROR_FILE_NOT_FOUND == ENOENT);
// Both are 5, yet as a Windows code it means a port in use and as an errno a device that has gone.
static_assert(ERROR_ACCESS_DENIED == EIO);

// The rows for 1 and 5 come in pairs that differ only in the space of the SystemError. A
// classification that looked at the number alone would give both rows of a pair the same answer
// and fail one of them. The pair for 2 means no device on either side.
TEST(Win32PortProblem, ACodeIsReadAsTheSystemItCameFromMeansIt) {
  struct Case {
    const char* what;
    SystemError error;
    PortProblem problem;
  };
  const Case cases[] = {
      {"ERROR_INVALID_FUNCTION", SystemError::Windows(ERROR_INVALID_FUNCTION), PortProblem::NoDevice},
      {"EPERM", SystemError::Errno(EPERM), PortProblem::NoPermission},
      {"ERROR_FILE_NOT_FOUND", SystemError::Windows(ERROR_FILE_NOT_FOUND), PortProblem::NoDevice},
      {"ENOENT", SystemError::Errno(ENOENT), PortProblem::NoDevice},
      {"ERROR_ACCESS_DENIED", SystemError::Windows(ERROR_ACCESS_DENIED), PortProblem::InUse},
      {"EIO", SystemError::Errno(EIO), PortProblem::Vanished},
      {"EBUSY", SystemError::Errno(EBUSY), PortProblem::InUse},
      {"none", SystemError{}, PortProblem::None},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyOpenError(c.error), c.problem) << c.what;

  const std::string incorrectFunction = PortErrorText(SystemError::Windows(ERROR_INVALID_FUNCTION));
  EXPECT_FALSE(incorrectFunction.empty());
  // The number 1 passed to strerror without regard to its space would give the EPERM text here,
  // and the user would look for a missing permission instead of a missing device.
  EXPECT_NE(incorrectFunction, std::strerror(EPERM));
  EXPECT_EQ(PortErrorText(SystemError::Errno(EPERM)), std::strerror(EPERM));
  EXPECT_EQ(SystemErrorLabel(SystemError::Windows(ERROR_INVALID_FUNCTION)), "Windows error 1");
  EXPECT_EQ(SystemErrorLabel(SystemError::Errno(EPERM)), "errno 1");
}

TEST(Win32PortProblem, ErrorTextIsTheSystemsOwnWithoutLineBreak) {
  const std::string text = PortErrorText(SystemError::Windows(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(text.empty());
  // Windows' own messages usually end in a full stop and CR LF. Neither may stay, so that the text
  // can stand inside a longer line.
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  EXPECT_NE(text.back(), '.') << text;
}

// Stands in for what an inspector finds out about port n. A device of nullopt means that nothing
// is known to stand behind the number; members not set here keep their defaults.
PortDetails Port(int n, std::optional<std::string> device, PortState state) {
  PortDetails details;
  details.number = n;
  details.device = std::move(device);
  details.state = state;
  return details;
}

const SystemError kAccessDenied = SystemError::Windows(ERROR_ACCESS_DENIED);
const SystemError kFileNotFound = SystemError::Windows(ERROR_FILE_NOT_FOUND);

// Each row puts one failed open into a report, and NotFoundCauses turns it into the words for the
// user. It asks the inspector for the device behind the port.
TEST(Win32PortProblem, APortAnotherProgramHasIsSaidSoWithoutLinuxAdvice) {
  struct Case {
    const char* what;
    PortEvent event;
    // The device is named in brackets only where it differs from the port: COM1 on COM1 gives
    // "COM1:", COM2 on COM12 gives "COM2 (COM12):". With nullopt the text lists the ways to name a
    // port instead.
    std::optional<std::string> device;
    std::string expected;
  };
  const Case cases[] = {
      {"held", {"COM1", kAccessDenied, false}, "COM1", "COM1: in use by another program.\n"},
      {"held, mapped", {"COM2", kAccessDenied, false}, "COM12", "COM2 (COM12): in use by another program.\n"},
      // Wine: a mapped port whose device is missing; error 1 is not EPERM.
      {"mapped, no device behind it", {"COM5", SystemError::Windows(ERROR_INVALID_FUNCTION), false}, "COM15",
       "COM5 (COM15): no such device (is the adapter plugged in?).\n"},
      {"not listed", {"COM3", kFileNotFound, false}, std::nullopt,
       "COM3: no such device (no serial port of this computer is COM3; name one with --port DEVICE or "
       "JT605FW_COM3).\n"},
      {"mapped, absent", {"COM4", kFileNotFound, false}, "COM14",
       "COM4 (COM14): no such device (is the adapter plugged in?).\n"},
      // An errno refusal (a test line's) keeps its meaning, without advice
      // that only Linux users can follow.
      {"errno refusal", {"COM6", SystemError::Errno(EACCES), false}, "COM6", "Permission denied opening COM6.\n"},
  };
  for (const Case& c : cases) {
    PortReport report;
    report.OpenFailed(c.event.name, c.event.error);
    // The state is Free in every row, so "in use by another program" can only come from the error
    // of the failed open, not from the inspection.
    const PortInspector inspect = [&](int n) { return Port(n, c.device, PortState::Free); };
    const std::string text = NotFoundCauses(report, false, inspect);
    EXPECT_EQ(text, c.expected) << c.what;
    EXPECT_EQ(text.find("dialout"), std::string::npos) << c.what;
  }
}

}  // namespace
