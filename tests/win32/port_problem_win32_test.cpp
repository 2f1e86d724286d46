// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows side of the port problems: the words the terminal program makes
// of GetLastError() values (their classification is tested with the backend).
#include <gtest/gtest.h>
#include <windows.h>

#include "cli/port_report.h"
#include "platform/port_problem.h"

namespace {

TEST(Win32PortProblem, ErrorTextIsTheSystemsOwnWithoutLineBreak) {
  const std::string text = PortErrorText(ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  EXPECT_NE(text.back(), '.') << text;
}

PortDetails Port(int n, std::optional<std::string> device, PortState state) {
  PortDetails details;
  details.number = n;
  details.device = std::move(device);
  details.state = state;
  return details;
}

TEST(Win32PortProblem, APortAnotherProgramHasIsSaidSoWithoutLinuxAdvice) {
  struct Case {
    const char* what;
    PortEvent event;
    std::optional<std::string> device;
    std::string expected;
  };
  const Case cases[] = {
      {"held", {"COM1", ERROR_ACCESS_DENIED, false}, "COM1", "COM1: in use by another program.\n"},
      {"held, mapped", {"COM2", ERROR_ACCESS_DENIED, false}, "COM12", "COM2 (COM12): in use by another program.\n"},
      {"not listed", {"COM3", ERROR_FILE_NOT_FOUND, false}, std::nullopt,
       "COM3: no such device (no serial port of this computer is COM3; name one with --port DEVICE or "
       "JT605FW_COM3).\n"},
      {"mapped, absent", {"COM4", ERROR_FILE_NOT_FOUND, false}, "COM14",
       "COM4 (COM14): no such device (is the adapter plugged in?).\n"},
  };
  for (const Case& c : cases) {
    PortReport report;
    report.OpenFailed(c.event.name, c.event.error);
    const PortInspector inspect = [&](int n) { return Port(n, c.device, PortState::Free); };
    const std::string text = NotFoundCauses(report, false, inspect);
    EXPECT_EQ(text, c.expected) << c.what;
    EXPECT_EQ(text.find("dialout"), std::string::npos) << c.what;
  }
}

}  // namespace
